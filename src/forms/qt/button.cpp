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

TButtonKey ButtonKeyOf(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return TButtonKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TButtonKey::Enter;
    case Qt::Key_Right:
      return TButtonKey::Right;
    case Qt::Key_Down:
      return TButtonKey::Down;
    case Qt::Key_Left:
      return TButtonKey::Left;
    case Qt::Key_Up:
      return TButtonKey::Up;
    default:
      return TButtonKey::Other;
  }
}

}  // namespace

void QtButton::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const bool other = (modifiers & ~Qt::ShiftModifier) != 0;
  switch (ButtonKeyAction(ButtonKeyOf(event->key()), shift, other)) {
    case TButtonKeyAction::Click:
      event->accept();
      click();
      return;
    case TButtonKeyAction::FocusNext:
      event->accept();
      focusNextChild();
      return;
    case TButtonKeyAction::FocusPrevious:
      event->accept();
      focusPreviousChild();
      return;
    case TButtonKeyAction::None:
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

TRect ButtonBounds(const TButton::Peer& peer) {
  const QRect g = peer.button->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void SetButtonBounds(TButton::Peer& peer, const TRect& bounds) {
  peer.button->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
}
