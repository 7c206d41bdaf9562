#include "forms/qt/boxes.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "forms/backend.h"
#include "forms/boxes.h"
#include "forms/qt/text.h"
#include "forms/rules/text.h"

// ---- The message box -------------------------------------------------------------

namespace {

QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// An icon with no picture at any size. A window without an icon of its own shows
// the program's; one with this icon shows none.
class NoPicture : public QIconEngine {
 public:
  void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
  QIconEngine* clone() const override { return new NoPicture; }
  QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return QPixmap(); }
  QPixmap scaledPixmap(const QSize&, QIcon::Mode, QIcon::State, qreal) override {
    return QPixmap();
  }
};

}  // namespace

MessageText::MessageText(const QString& text, const QString& read, QWidget* parent)
    : QWidget(parent), text_(text), read_(read) {}

void MessageText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), kDrawFlags, text_);
}

QFont MessageForm::MessageFont() { return QApplication::font("QMessageBoxLabel"); }

MessageForm::MessageForm(std::string caption, std::string text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      caption_(std::move(caption)),
      text_(std::move(text)) {
  setWindowTitle(AnsiToQString(caption_));
  setWindowIcon(QIcon(new NoPicture));  // no icon in the title bar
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
                                          MessageText::kDrawFlags, shown)
                            .size();
  const MessageBoxLayout layout =
      LayOutMessageBox(spacing_, {textBlock.width(), textBlock.height()});

  textLabel_ = new MessageText(shown, AnsiToDisplayText(TextWithoutPrefixes(text_)), this);
  textLabel_->setGeometry(ToQRect(layout.textRect));
  okButton_ = new QPushButton(okCaption, this);
  okButton_->setGeometry(ToQRect(layout.buttonRect));
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  okButton_->setFocus();
  setFixedSize(layout.clientSize.width, layout.clientSize.height);

  centring_ = new BoxCentring(*this, BoxScreen());
}

std::string MessageForm::ClipboardContent() const { return OkBoxClipboardText(caption_, text_); }

void MessageForm::keyPressEvent(QKeyEvent* event) {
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

void MessageForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centring_->BeforeMap();
}

void ShowMessageForm(const std::string& caption, const std::string& text) {
  MessageForm box(caption, text);
  RunModalBox(box);
}

// ---- The stop box ----------------------------------------------------------------

ErrorBox::ErrorBox(std::string caption, std::string text, QWidget* parent)
    : QMessageBox(parent), caption_(std::move(caption)), text_(std::move(text)) {
  setIcon(QMessageBox::Critical);
  setWindowTitle(AnsiToQString(caption_));
  setTextFormat(Qt::PlainText);
  setText(AnsiToDisplayText(text_));
  QAbstractButton* ok = addButton(QMessageBox::Ok);
  ok->setText(QString::fromLatin1(kOkCaption));
  setDefaultButton(QMessageBox::Ok);
  setEscapeButton(ok);
  centring_ = new BoxCentring(*this, BoxScreen());
}

std::string ErrorBox::ClipboardContent() const { return OkBoxClipboardText(caption_, text_); }

void ErrorBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    event->accept();
    // This box stands for the system's own message box, which copies what it can
    // and says nothing when the clipboard cannot be opened; a failed copy here
    // reported in another stop box would also stack a box on the one the user is
    // reading, once per press.
    WriteClipboardText(AnsiToQString(ClipboardContent()));
    return;
  }
  QMessageBox::keyPressEvent(event);
}

void ErrorBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // gives the box its size
  centring_->BeforeMap();
}

void ShowStopBox(const std::string& caption, const std::string& text) {
  ErrorBox box(caption, text);
  RunModalBox(box);
}

void CancelMouseCapture() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

// ---- Running and placing a box ---------------------------------------------------

namespace {

// Follows whether the box is the active window while it is shown, so that a box
// the user left for another program does not take the activation back.
class ActivationTracker : public QObject {
 public:
  explicit ActivationTracker(QDialog& box) : box_(box) { box.installEventFilter(this); }
  bool activeWhenClosed() const { return active_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &box_ && event->type() == QEvent::ActivationChange &&
        !box_.isHidden()) {  // not the deactivation that closing the box brings
      active_ = box_.isActiveWindow();
    }
    return false;
  }

 private:
  QDialog& box_;
  bool active_ = true;
};

}  // namespace

int RunModalBox(QDialog& box) {
  QPointer<QWidget> previousWindow = QApplication::activeWindow();
  QPointer<QWidget> previousFocus = QApplication::focusWidget();
  CancelMouseCapture();

  box.setWindowModality(Qt::ApplicationModal);
  if (previousWindow != nullptr && previousWindow != &box) {
    box.winId();  // the native window exists from here on
    if (box.windowHandle() != nullptr && previousWindow->windowHandle() != nullptr) {
      // Belongs to the active window: no taskbar entry of its own.
      box.windowHandle()->setTransientParent(previousWindow->windowHandle());
    }
  }

  ActivationTracker tracker(box);
  const int result = box.exec();
  box.removeEventFilter(&tracker);

  if (previousWindow != nullptr && previousWindow->isVisible() && tracker.activeWhenClosed()) {
    previousWindow->activateWindow();
    if (previousFocus != nullptr && previousFocus->window() == previousWindow) {
      previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
  }
  return result;
}

QScreen* BoxScreen() {
  const QWidget* active = QApplication::activeWindow();
  return active != nullptr && active->screen() != nullptr ? active->screen()
                                                          : QGuiApplication::primaryScreen();
}

BoxCentring::BoxCentring(QWidget& box, QScreen* screen)
    : QObject(&box), box_(box), screen_(screen) {
  box.installEventFilter(this);
}

BoxCentring::~BoxCentring() = default;

void BoxCentring::Watch() {
  if (watch_ != nullptr || box_.windowHandle() == nullptr) return;
  watch_ = std::make_unique<FrameExtentsWatch>(*box_.windowHandle(), [this](FrameExtents frame) {
    frame_ = frame;
    if (box_.isVisible() && (frame != centredFrame_ || box_.size() != centredSize_)) {
      CentreWith(frame);
    }
  });
}

void BoxCentring::BeforeMap() {
  Watch();
  if (!frame_ && box_.windowHandle() != nullptr) frame_ = RequestFrameExtents(*box_.windowHandle());
  Centre();
}

void BoxCentring::Centre() {
  if (frame_) {
    CentreWith(*frame_);
    return;
  }
  // The frame as the toolkit knows it: none before a window manager has framed
  // the box, and none at all without one.
  const QRect outer = box_.frameGeometry();
  const QRect client = box_.geometry();
  CentreWith({client.left() - outer.left(), outer.right() - client.right(),
              client.top() - outer.top(), outer.bottom() - client.bottom()});
}

void BoxCentring::CentreWith(const FrameExtents& frame) {
  const QScreen* screen = screen_ != nullptr ? screen_.data() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  centredSize_ = box_.size();
  centredFrame_ = frame;
  const QRect area = screen->geometry();
  const Rect client = CentredClient({area.x(), area.y(), area.width(), area.height()},
                                    {centredSize_.width(), centredSize_.height()}, frame);
  box_.setGeometry(ToQRect(client));
}

bool BoxCentring::eventFilter(QObject* watched, QEvent* event) {
  // A late layout: the box's size changed after it was centred.
  if (watched == &box_ && event->type() == QEvent::Resize && box_.isVisible() &&
      box_.size() != centredSize_) {
    Centre();
  }
  return false;
}

// ---- The clipboard ---------------------------------------------------------------

namespace {

bool WriteSystemClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text);
  return clipboard->ownsClipboard() || clipboard->text() == text;
}

ClipboardWriter g_writer = WriteSystemClipboard;

}  // namespace

bool WriteClipboardText(const QString& text) { return g_writer(text); }

ClipboardWriter SetClipboardWriter(ClipboardWriter writer) {
  ClipboardWriter previous = g_writer;
  g_writer = writer != nullptr ? writer : WriteSystemClipboard;
  return previous;
}
