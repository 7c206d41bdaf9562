#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QScreen;
class QWidget;

// The screen a box opens on: the monitor of the program's active window, else the
// primary screen.
QScreen* BoxScreen();

// Keeps a box centred on a screen, frame included. A window manager may put its
// frame round the box only after the box is shown, so the box is centred again
// whenever the size of its frame changes; a box that the user has moved since
// stays where it is. Install it on the box before the box is shown.
class BoxCentring : public QObject {
 public:
  BoxCentring(QWidget& box, QScreen* screen);

  // Centres the box on its screen with the frame it has now.
  void Centre();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& box_;
  QPointer<QScreen> screen_;
  QSize centredFrameSize_;
};
