#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>

#include "forms/form.h"
#include "forms/qt/window_frame.h"

class QScrollArea;

// TForm on Qt: a top-level widget whose controls sit in a scrolling client area.
// The description's place and size are the outer ones, frame included: where the
// window manager tells the frame before the window is mapped, the window is mapped
// with them at once; its size is fitted again whenever the window manager sets
// another frame, until the user resizes the window.
class QtFormWindow : public QWidget {
  Q_OBJECT

 public:
  explicit QtFormWindow(TForm& owner);

  QWidget* ClientArea() const { return client_; }
  void SetStoredOuterGeometry(QPoint corner, QSize size) {
    storedCorner_ = corner;
    storedOuterSize_ = size;
  }
  void SetScrollRange(Size extent);  // the controls' area

  // Asks the window manager for the frame before the window is first mapped, and
  // places the window in it; then follows the frame as it arrives.
  void PlaceBeforeMap();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void WatchFrame();
  void FitOuterSize();
  void FitOuterSize(const FrameExtents& frame);

  TForm& owner_;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* client_ = nullptr;
  QPoint storedCorner_;
  QSize storedOuterSize_;
  std::optional<FrameExtents> fittedFrame_;  // the frame the size was fitted to
  std::optional<FrameExtents> toldFrame_;    // the frame the window manager told last
  std::unique_ptr<FrameExtentsWatch> frameWatch_;
};

struct TForm::Peer {
  QtFormWindow* window = nullptr;  // owned
};

// The Qt widget of a window, and the widget that holds its controls.
QWidget* QtWidget(const TForm& form);
QWidget* QtClientArea(const TForm& form);
