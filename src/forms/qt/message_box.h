#pragma once

#include <QDialog>
#include <QFont>
#include <string>

#include "forms/message_box.h"
#include "forms/rules/message_box_layout.h"

class QPushButton;

// The text of a message box, drawn with the box's rules: word wrap, tab stops, and
// "&" as a prefix (hidden, the next character underlined, "&&" shows one "&").
class TMessageText : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDrawFlags =
      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic;

  TMessageText(const QString& text, QWidget* parent);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// The message box on Qt (see ShowMessageBox), built for one call.
class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  TMessageForm(std::string caption, std::string text, QWidget* parent = nullptr);

  QPushButton* OkButton() const { return okButton_; }
  TMessageText* TextLabel() const { return textLabel_; }
  const MessageBoxSpacing& Spacing() const { return spacing_; }
  std::string ClipboardContent() const;

  // The font message boxes are set in.
  static QFont MessageFont();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string caption_;
  std::string text_;
  MessageBoxSpacing spacing_{};
  TMessageText* textLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
};
