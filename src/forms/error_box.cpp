#include "forms/error_box.h"

#include <QKeyEvent>
#include <QPushButton>

#include "forms/application.h"
#include "forms/box_centring.h"
#include "forms/clipboard.h"
#include "forms/codepage.h"
#include "forms/display_text.h"
#include "forms/error_text.h"
#include "forms/modal.h"
#include "forms/platform.h"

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

std::string TErrorBox::ClipboardContent() const {
  return BoxClipboardText(caption_, text_, {kOkCaption});
}

void TErrorBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    event->accept();
    WriteClipboardText(AnsiToQString(ClipboardContent()));
    return;
  }
  QMessageBox::keyPressEvent(event);
}

void ShowErrorBox(const Exception& error) {
  TErrorBox box(ApplicationTitle(), ErrorBoxText(error.Message(), IsAnsiLeadByte));
  RunModalBox(box);
}

void ShowApplicationErrorBox(const std::string& text) {
  TErrorBox box("Application Error", text);
  RunModalBox(box);
}
