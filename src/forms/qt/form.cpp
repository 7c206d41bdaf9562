#include "forms/qt/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <cstdlib>

#include "core/exception.h"
#include "forms/backend.h"
#include "forms/qt/button.h"
#include "forms/rules/layout.h"

namespace {

// Typefaces of the stored descriptions that this system lacks, and the nearest
// one it has: "MS Sans Serif" is a small sans-serif face; DejaVu Sans is the
// sans-serif face every Debian desktop has (fonts-dejavu-core).
QString NearestFamily(const QString& family) {
  if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("DejaVu Sans");
  }
  return family;
}

// The system colours, from the toolkit's palette.
QColor PaletteColour(SystemColour colour) {
  const QPalette system = QApplication::palette();
  switch (colour) {
    case SystemColour::BtnFace:
      return system.color(QPalette::Button);
    case SystemColour::BtnText:
      return system.color(QPalette::ButtonText);
    case SystemColour::Window:
      return system.color(QPalette::Base);
    case SystemColour::WindowText:
      break;
  }
  return system.color(QPalette::WindowText);
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int SystemPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : kDesignPixelsPerInch;
}

QtFormWindow::QtFormWindow(TForm& owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setFocusPolicy(Qt::NoFocus);
  scrollArea_->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setAutoFillBackground(true);
  client_->setBackgroundRole(QPalette::Window);
  scrollArea_->setWidget(client_);
  scrollArea_->setGeometry(rect());
}

void QtFormWindow::SetScrollRange(Size extent) {
  client_->setMinimumSize(extent.width, extent.height);
}

void QtFormWindow::PlaceBeforeMap() {
  // Made early only where it helps: a window made before it is shown is placed
  // otherwise by a manager that cannot tell its frame (KWin puts its client, not
  // its frame, at the stored corner).
  if (frameWatch_ != nullptr || !FrameRequestOffered()) return;
  winId();  // the native window, with its type and hints
  WatchFrame();
  if (const std::optional<FrameExtents> frame = RequestFrameExtents(*windowHandle())) {
    const Rect client = ClientInOuter(
        {storedCorner_.x(), storedCorner_.y(), storedOuterSize_.width(), storedOuterSize_.height()},
        *frame);
    setGeometry(client.x, client.y, client.width, client.height);
    fittedFrame_ = toldFrame_ = *frame;
  }
}

void QtFormWindow::WatchFrame() {
  if (frameWatch_ != nullptr || windowHandle() == nullptr) return;
  frameWatch_ = std::make_unique<FrameExtentsWatch>(*windowHandle(), [this](FrameExtents frame) {
    toldFrame_ = frame;
    FitOuterSize(frame);
  });
}

void QtFormWindow::FitOuterSize() {
  // The frame as the window manager told it, if it did (it may tell it while the
  // window is not yet in its normal state).
  if (toldFrame_) {
    FitOuterSize(*toldFrame_);
    return;
  }
  // Else the frame as the toolkit knows it: none before a window manager has
  // framed the window, and none at all without one.
  if (fittedFrame_ || !isVisible()) return;
  const QRect outer = frameGeometry();
  const QRect client = geometry();
  const FrameExtents frame{client.left() - outer.left(), outer.right() - client.right(),
                           client.top() - outer.top(), outer.bottom() - client.bottom()};
  if (frame != FrameExtents{}) FitOuterSize(frame);
}

void QtFormWindow::FitOuterSize(const FrameExtents& frame) {
  // Only in the normal state; the active window's state says "active" as well.
  if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 ||
      fittedFrame_ == frame) {
    return;
  }
  const auto inFrame = [this](const FrameExtents& f) {
    return QSize(storedOuterSize_.width() - f.left - f.right,
                 storedOuterSize_.height() - f.top - f.bottom);
  };
  // A size the user chose stays.
  if (fittedFrame_ && size() != inFrame(*fittedFrame_)) return;
  if (!fittedFrame_ && size() != storedOuterSize_) return;
  fittedFrame_ = frame;
  resize(inFrame(frame));
}

void QtFormWindow::closeEvent(QCloseEvent* event) {
  // Closing is never refused.
  event->accept();
  if (owner_.OnClose) owner_.OnClose();
}

bool QtFormWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Resize:
      scrollArea_->setGeometry(rect());
      FitOuterSize();
      break;
    case QEvent::Show:
      WatchFrame();
      FitOuterSize();
      break;
    case QEvent::Move:
    case QEvent::WindowStateChange:
      FitOuterSize();
      break;
    default:
      break;
  }
  return handled;
}

QWidget* QtWidget(const TForm& form) { return form.GetPeer().window; }

QWidget* QtClientArea(const TForm& form) { return form.GetPeer().window->ClientArea(); }

TForm::Peer* MakePeer(TForm& owner) { return new TForm::Peer{new QtFormWindow(owner)}; }

void DestroyPeer(TForm::Peer* peer) noexcept {
  delete peer->window;
  delete peer;
}

void ShowFormWindow(TForm::Peer& peer, WindowState state) {
  QWidget* window = peer.window;
  switch (state) {
    case WindowState::Maximised:
      window->showMaximized();
      break;
    case WindowState::Minimised:
      window->showMinimized();
      break;
    case WindowState::Normal:
      peer.window->PlaceBeforeMap();
      window->show();
      break;
  }
}

void CloseFormWindow(TForm::Peer& peer) { peer.window->close(); }

void BuildWindow(TForm::Peer& peer, const FormDescription& d, int fontHeight) {
  QtFormWindow& window = *peer.window;
  window.setObjectName(FromUtf8(d.name));
  window.setWindowTitle(FromUtf8(d.caption));
  window.move(d.left, d.top);
  window.SetStoredOuterGeometry(QPoint(d.left, d.top),
                                QSize(d.outerSize.width, d.outerSize.height));
  window.resize(d.outerSize.width, d.outerSize.height);

  QPalette palette = window.palette();
  if (!d.colour.empty())
    palette.setColor(QPalette::Window, PaletteColour(DescribedColour(d.colour)));
  if (!d.fontColour.empty()) {
    palette.setColor(QPalette::WindowText, PaletteColour(DescribedColour(d.fontColour)));
  }
  window.setPalette(palette);

  QFont font = window.font();
  if (!d.fontName.empty()) {
    font.setFamily(NearestFamily(FromUtf8(d.fontName)));
    font.setStyleHint(QFont::SansSerif);
  }
  // A negative height is the character height, a positive one the cell height;
  // Qt's pixel size is the character height, which is close enough for either.
  if (fontHeight != 0) font.setPixelSize(std::max(1, std::abs(fontHeight)));
  window.setFont(font);
}

int MeasureTextHeight(const TForm::Peer& peer) {
  return QFontMetrics(peer.window->font()).height();
}

void AdoptControl(TForm::Peer& peer, TButton& control) {
  QPushButton* button = QtWidget(control);
  const QRect bounds = button->geometry();
  button->setObjectName(FromUtf8(control.Name()));
  button->setParent(peer.window->ClientArea());
  button->setGeometry(bounds);
  button->show();
}

void SetTabOrder(TForm::Peer&, const std::vector<TButton*>& inTabOrder) {
  QWidget* previous = nullptr;
  for (TButton* control : inTabOrder) {
    QWidget* widget = QtWidget(*control);
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    } else {
      widget->setFocus();  // the first in tab order has the focus when the window opens
    }
    previous = widget;
  }
}

void FinishLayout(TForm::Peer& peer, Size extent) { peer.window->SetScrollRange(extent); }
