#pragma once

#include <QDialog>
#include <QFont>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "forms/qt/window_frame.h"
#include "forms/rules/layout.h"

class BoxCentring;
class QPushButton;
class QScreen;
class QWidget;

// The boxes on Qt: the message box and the stop box, how they are centred and run
// modally, and the clipboard their Ctrl+C writes to.

// ---- The message box -------------------------------------------------------------

// The text of a message box, drawn with the box's rules: word wrap, tab stops, and
// "&" as a prefix (hidden, the next character underlined, "&&" shows one "&").
// Screen readers are given the text as it reads, without the prefixes (see
// forms/qt/accessibility.h).
class MessageText : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDrawFlags =
      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic;

  // text as drawn (prefixes and all), and as it reads.
  MessageText(const QString& text, const QString& read, QWidget* parent);
  const QString& Text() const { return text_; }
  const QString& ReadText() const { return read_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QString read_;
};

// The message box on Qt (see ShowMessageBox), built for one call.
class MessageForm : public QDialog {
  Q_OBJECT

 public:
  MessageForm(std::string caption, std::string text, QWidget* parent = nullptr);

  QPushButton* OkButton() const { return okButton_; }
  MessageText* TextLabel() const { return textLabel_; }
  const MessageBoxSpacing& Spacing() const { return spacing_; }
  std::string ClipboardContent() const;

  // The font message boxes are set in.
  static QFont MessageFont();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::string caption_;
  std::string text_;
  MessageBoxSpacing spacing_{};
  BoxCentring* centring_ = nullptr;
  MessageText* textLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

// ---- The stop box ----------------------------------------------------------------

// The stop box on Qt: stop icon, a caption, a text and one "OK" button that Enter
// and Escape press. Ctrl+C copies the box as seven CR LF lines (see
// BoxClipboardText). Caption and text are ANSI strings, the text without a zero
// byte.
class ErrorBox : public QMessageBox {
  Q_OBJECT

 public:
  ErrorBox(std::string caption, std::string text, QWidget* parent = nullptr);

  std::string ClipboardContent() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::string caption_;
  std::string text_;
  BoxCentring* centring_ = nullptr;
};

// ---- Running and placing a box ---------------------------------------------------

// Runs a box modally: the program's other windows take no input while it is open,
// a mouse capture in force is cancelled, and when the box closes the window that
// was active before it becomes active again with its focus where it was (unless
// the user had meanwhile made another program active). Returns the box's result.
int RunModalBox(QDialog& box);

// The screen a box opens on: the monitor of the program's active window, else the
// primary screen.
QScreen* BoxScreen();

// Keeps a box centred on a screen, frame included. Where the window manager tells
// the frame before the box is mapped, the box is mapped centred with it; where it
// tells it only afterwards, or the box's size changes after it is mapped, the box is
// centred again, with its size and frame as they are then. A move alone does not
// centre it again: a box that the user has moved stays where it is. Install it on
// the box before the box is shown, and call BeforeMap from the box's show event.
class BoxCentring : public QObject {
 public:
  BoxCentring(QWidget& box, QScreen* screen);
  ~BoxCentring() override;

  // Centres the box with the frame it has now, or the one it will have as far as
  // that is known.
  void Centre();

  // Asks the window manager for the frame before the box is mapped, where it
  // answers such a question, and centres the box with it. For the show event, once
  // the box has its size.
  void BeforeMap();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch();
  void CentreWith(const FrameExtents& frame);

  QWidget& box_;
  QPointer<QScreen> screen_;
  std::optional<FrameExtents> frame_;  // as the window manager last told it
  QSize centredSize_;                  // the client size the box was centred with
  FrameExtents centredFrame_;          // and the frame
  std::unique_ptr<FrameExtentsWatch> watch_;
};

// ---- The clipboard ---------------------------------------------------------------

// Puts plain text on the system clipboard; false when the clipboard cannot be
// opened (the toolkit has none, or the text did not arrive there).
bool WriteClipboardText(const QString& text);

// Replaces how WriteClipboardText writes (for tests); returns the previous way.
using ClipboardWriter = bool (*)(const QString& text);
ClipboardWriter SetClipboardWriter(ClipboardWriter writer);
