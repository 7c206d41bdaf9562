#include "forms/qt/modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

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
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();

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
