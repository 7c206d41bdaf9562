#pragma once

// Helpers for driving modal boxes from QtTest: a box runs its own event loop, so
// the test acts on it from timers, and a watchdog closes whatever is left open so
// that no test can hang.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <functional>

// Calls action with the topmost modal box as soon as one other than `except` is
// open (polling every 10 ms, for at most timeoutMs).
inline void WhenModalOpens(std::function<void(QWidget*)> action, QWidget* except = nullptr,
                           int timeoutMs = 5000) {
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(timeoutMs);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, action, except] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != except && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

// While alive, closes every modal box that is still open timeoutMs after it was
// created, and remembers that it had to.
class ModalWatchdog {
 public:
  explicit ModalWatchdog(int timeoutMs = 8000) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      while (QWidget* modal = QApplication::activeModalWidget()) {
        fired_ = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
        if (QApplication::activeModalWidget() == modal) break;
      }
    });
    timer_.start(timeoutMs);
  }
  bool Fired() const { return fired_; }

 private:
  QTimer timer_;
  bool fired_ = false;
};
