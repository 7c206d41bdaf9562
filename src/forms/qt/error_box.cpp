#include "forms/qt/error_box.h"

#include <QKeyEvent>
#include <QPushButton>

#include "forms/backend.h"
#include "forms/box_clipboard.h"
#include "forms/error_box.h"
#include "forms/qt/box_centring.h"
#include "forms/qt/clipboard.h"
#include "forms/qt/codepage.h"
#include "forms/qt/modal.h"
#include "forms/rules/codepage.h"
#include "forms/rules/error_text.h"

TErrorBox::TErrorBox(std::string caption, std::string text, QWidget* parent)
    : QMessageBox(parent), caption_(std::move(caption)), text_(UpToZeroByte(text)) {
  setIcon(QMessageBox::Critical);
  setWindowTitle(AnsiToQString(caption_));
  setTextFormat(Qt::PlainText);
  setText(AnsiToDisplayText(text_));
  QAbstractButton* ok = addButton(QMessageBox::Ok);
  ok->setText(QString::fromLatin1(kOkCaption));
  setDefaultButton(QMessageBox::Ok);
  setEscapeButton(ok);
  new BoxCentring(*this, BoxScreen());
}

std::string TErrorBox::ClipboardContent() const { return OkBoxClipboardText(caption_, text_); }

void TErrorBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    event->accept();
    WriteClipboardText(AnsiToQString(ClipboardContent()));
    return;
  }
  QMessageBox::keyPressEvent(event);
}

void ShowStopBox(const std::string& caption, const std::string& text) {
  TErrorBox box(caption, text);
  RunModalBox(box);
}

void CancelMouseCapture() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}
