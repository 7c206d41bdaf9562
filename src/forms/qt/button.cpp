#include "forms/qt/button.h"

#include <QKeyEvent>

#include "forms/backend.h"
#include "forms/rules/keys.h"

QtButton::QtButton(TButton& owner) : owner_(owner) {
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { owner_.Click(); });
}

namespace {

ButtonKey ButtonKeyOf(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return ButtonKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ButtonKey::Enter;
    case Qt::Key_Right:
      return ButtonKey::Right;
    case Qt::Key_Down:
      return ButtonKey::Down;
    case Qt::Key_Left:
      return ButtonKey::Left;
    case Qt::Key_Up:
      return ButtonKey::Up;
    default:
      return ButtonKey::Other;
  }
}

}  // namespace

void QtButton::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const bool other = (modifiers & ~Qt::ShiftModifier) != 0;
  switch (ButtonKeyAction(ButtonKeyOf(event->key()), shift, other)) {
    case ButtonAction::Click:
      event->accept();
      click();
      return;
    case ButtonAction::FocusNext:
      event->accept();
      focusNextChild();
      return;
    case ButtonAction::FocusPrevious:
      event->accept();
      focusPreviousChild();
      return;
    case ButtonAction::None:
      break;
  }
  QPushButton::keyPressEvent(event);
}

QPushButton* QtWidget(const TButton& button) { return button.GetPeer().button; }

TButton::Peer* MakePeer(TButton& owner) { return new TButton::Peer{new QtButton(owner)}; }

void DestroyPeer(TButton::Peer* peer) noexcept {
  delete peer->button;
  delete peer;
}

void ShowButtonCaption(TButton::Peer& peer, const std::string& shown) {
  peer.button->setText(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
}

Rect ButtonBounds(const TButton::Peer& peer) {
  const QRect g = peer.button->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void SetButtonBounds(TButton::Peer& peer, const Rect& bounds) {
  peer.button->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
}
