#include "forms/qt/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "forms/backend.h"
#include "forms/box_clipboard.h"
#include "forms/qt/box_centring.h"
#include "forms/qt/clipboard.h"
#include "forms/qt/codepage.h"
#include "forms/qt/modal.h"
#include "forms/rules/codepage.h"
#include "forms/rules/error_text.h"

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.x, r.y, r.width, r.height); }

}  // namespace

TMessageText::TMessageText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

void TMessageText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), kDrawFlags, text_);
}

QFont TMessageForm::MessageFont() { return QApplication::font("QMessageBoxLabel"); }

TMessageForm::TMessageForm(std::string caption, std::string text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      caption_(std::move(caption)),
      text_(UpToZeroByte(text)) {
  setWindowTitle(AnsiToQString(caption_));
  const QFont font = MessageFont();
  setFont(font);

  // Measure the font, then the text within half the primary screen's width.
  const QFontMetrics metrics(font);
  const QString alphabet = QString::fromLatin1(kAlphabet);
  const QSize alphabetSize = metrics.size(Qt::TextSingleLine, alphabet);
  const QString okCaption = QString::fromLatin1(kOkCaption);
  spacing_ = ComputeMessageBoxSpacing(alphabetSize.width(), alphabetSize.height(),
                                      metrics.size(Qt::TextShowMnemonic, okCaption).width());
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRect screen = primary ? primary->geometry() : QRect(0, 0, 640, 480);
  const QString shown = AnsiToDisplayText(text_);
  const QSize textBlock =
      shown.isEmpty() ? QSize(0, 0)
                      : metrics
                            .boundingRect(QRect(0, 0, MessageTextWrapWidth(screen.width()), 0),
                                          TMessageText::kDrawFlags, shown)
                            .size();
  const MessageBoxLayout layout =
      LayOutMessageBox(spacing_, {textBlock.width(), textBlock.height()});

  textLabel_ = new TMessageText(shown, this);
  textLabel_->setGeometry(ToQRect(layout.textRect));
  okButton_ = new QPushButton(okCaption, this);
  okButton_->setGeometry(ToQRect(layout.buttonRect));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  okButton_->setFocus();
  setFixedSize(layout.clientSize.width, layout.clientSize.height);

  (new BoxCentring(*this, BoxScreen()))->Centre();
}

std::string TMessageForm::ClipboardContent() const { return OkBoxClipboardText(caption_, text_); }

void TMessageForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    event->accept();
    QApplication::beep();
    CopyMessageBox(caption_, text_, [](const std::string& content) {
      return WriteClipboardText(AnsiToQString(content));
    });
    return;
  }
  // Enter presses the default button; Escape rejects, like the cancel button.
  QDialog::keyPressEvent(event);
}

void ShowMessageForm(const std::string& caption, const std::string& text) {
  TMessageForm box(caption, text);
  RunModalBox(box);
}
