#include "forms/qt/box_centring.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "forms/rules/message_box_layout.h"

QScreen* BoxScreen() {
  const QWidget* active = QApplication::activeWindow();
  return active != nullptr && active->screen() != nullptr ? active->screen()
                                                          : QGuiApplication::primaryScreen();
}

BoxCentring::BoxCentring(QWidget& box, QScreen* screen)
    : QObject(&box), box_(box), screen_(screen) {
  box.installEventFilter(this);
}

void BoxCentring::Centre() {
  const QScreen* screen = screen_ != nullptr ? screen_.data() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  centredFrameSize_ = box_.frameGeometry().size();
  const QRect area = screen->geometry();
  const TPoint corner = CentreOnScreen({area.x(), area.y(), area.width(), area.height()},
                                       {centredFrameSize_.width(), centredFrameSize_.height()});
  box_.move(corner.x, corner.y);
}

bool BoxCentring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &box_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:  // the first paint follows the mapping of the framed box
      case QEvent::WindowActivate:
        if (box_.frameGeometry().size() != centredFrameSize_) Centre();
        break;
      default:
        break;
    }
  }
  return false;
}
