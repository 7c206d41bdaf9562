#pragma once

#include <QSize>
#include <QWidget>

#include "forms/form.h"

class QScrollArea;

// TForm on Qt: a top-level widget whose controls sit in a scrolling client area.
// The description's size is the outer one, frame included; it is fitted once a
// window manager has framed the window.
class QtFormWindow : public QWidget {
  Q_OBJECT

 public:
  explicit QtFormWindow(TForm& owner);

  QWidget* ClientArea() const { return client_; }
  void SetStoredOuterSize(QSize size) { storedOuterSize_ = size; }
  void SetScrollRange(Size extent);  // the controls' area

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FitOuterSize();

  TForm& owner_;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* client_ = nullptr;
  QSize storedOuterSize_;
  bool outerSizeFitted_ = false;
};

struct TForm::Peer {
  QtFormWindow* window = nullptr;  // owned
};

// The Qt widget of a window, and the widget that holds its controls.
QWidget* QtWidget(const TForm& form);
QWidget* QtClientArea(const TForm& form);
