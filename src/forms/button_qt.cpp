#include "forms/button_qt.h"

#include <QKeyEvent>

QtButton::QtButton(TButton& owner) : owner_(owner) {
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { owner_.Click(); });
}

void QtButton::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        click();
        return;
      case Qt::Key_Right:
      case Qt::Key_Down:
        event->accept();
        focusNextChild();
        return;
      case Qt::Key_Left:
      case Qt::Key_Up:
        event->accept();
        focusPreviousChild();
        return;
      default:
        break;
    }
  }
  QPushButton::keyPressEvent(event);
}

QPushButton* QtWidget(const TButton& button) { return button.GetPeer().button; }

TButton::TButton() : peer_(std::make_unique<Peer>()) { peer_->button = new QtButton(*this); }

TButton::~TButton() { delete peer_->button; }

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  QString shown = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  shown.replace(QLatin1Char('&'), QLatin1String("&&"));  // no accelerator
  peer_->button->setText(shown);
}

TRect TButton::Bounds() const {
  const QRect g = peer_->button->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void TButton::SetBounds(const TRect& bounds) {
  peer_->button->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
}
