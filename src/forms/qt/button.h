#pragma once

#include <QPushButton>

#include "forms/button.h"

// TButton on Qt: a push button whose click runs the owner's Click().
class QtButton : public QPushButton {
  Q_OBJECT

 public:
  explicit QtButton(TButton& owner);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TButton& owner_;
};

struct TButton::Peer {
  QtButton* button = nullptr;  // owned here until a window adopts it
};

// The Qt widget of a button.
QPushButton* QtWidget(const TButton& button);
