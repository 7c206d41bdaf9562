#pragma once

#include <QMessageBox>
#include <string>

// The stop box on Qt: stop icon, a caption, a text and one "OK" button that Enter
// and Escape press. Ctrl+C copies the box as seven CR LF lines (see
// BoxClipboardText). Caption and text are ANSI strings; the text ends before its
// first zero byte.
class TErrorBox : public QMessageBox {
  Q_OBJECT

 public:
  TErrorBox(std::string caption, std::string text, QWidget* parent = nullptr);

  std::string ClipboardContent() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string caption_;
  std::string text_;
};
