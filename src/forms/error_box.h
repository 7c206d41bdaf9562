#pragma once

#include <QMessageBox>
#include <string>

#include "core/exception.h"

// A stop box: stop icon, a caption, a text and one "OK" button that Enter and
// Escape press. Ctrl+C copies the box as seven CR LF lines (see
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

// The error display of the event loop: the error text of the error's message in
// a stop box captioned with the application title. Returns when it is closed.
void ShowErrorBox(const Exception& error);

// A stop box captioned "Application Error" with the given text.
void ShowApplicationErrorBox(const std::string& text);
