#pragma once

#include <QSize>
#include <QWidget>
#include <map>
#include <string>

#include "forms/button.h"
#include "forms/start_request.h"

class QScrollArea;

// A top-level window built from a stored description: a Qt Designer form whose
// generated setupUi() has run on the window. The description keeps the window's
// settings as dynamic properties with their stored names ("Left", "Top",
// "Color", "Font.Name", "Font.Height", "Font.Color", "TextHeight") and each
// control's "TabOrder" and "OnClick" (the name of a published handler);
// ApplyStoredDescription() applies them. The layout counts as designed at
// kDesignPixelsPerInch (96); the description's "PixelsPerInch" is not read.
//
// The client area scrolls: when the window is made smaller than the area its
// controls occupy, scroll bars appear. Width and height in the description are
// the window's outer size, frame included. Closing the main window ends the
// program.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The widget that holds the controls (inside the scrolling area).
  QWidget* ClientArea() const { return client_; }

  // Shows the window in the given state (the start request).
  void ShowInState(TWindowState state);

 protected:
  // Makes a handler known under its published name, for the description's
  // "OnClick" values. Publish every handler before ApplyStoredDescription().
  void PublishHandler(const std::string& name, TNotifyEvent handler);

  // Applies the description that setupUi() put on this window: position, size,
  // caption (already set), colours, font, the controls moved into the client
  // area, tab order, click handlers, and the layout adapted to the screen
  // density. Throws Exception when the description names an unknown handler.
  void ApplyStoredDescription();

  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyFont();
  void ApplyColours();
  void AdoptControls();
  void ScaleForDensity();
  void UpdateScrollRange();
  void FitOuterSize();

  QScrollArea* scrollArea_ = nullptr;
  QWidget* client_ = nullptr;
  QSize storedOuterSize_;
  bool outerSizeFitted_ = false;
  std::map<std::string, TNotifyEvent> handlers_;
};

// The screen density the window layout adapts to: the primary screen's logical
// pixels per inch, unless a test has set its own.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInchForTesting(int pixelsPerInch);  // 0 restores the screen's
