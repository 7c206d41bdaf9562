#pragma once

#include <QObject>
#include <QPushButton>
#include <functional>

// The root of the toolkit's objects is Qt's QObject; a click handler receives
// the object the event came from.
using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A push button. A click (mouse, Space, or Enter while it has the focus) runs
// OnClick through the event dispatcher, so an error that leaves the handler is
// shown in the error box and never travels through Qt. The arrow keys move the
// focus like Tab and Shift+Tab. The caption has no keyboard accelerator: an "&"
// in it shows as itself.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  TNotifyEvent OnClick;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  // Runs OnClick as a click on the button would.
  void Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString caption_;
};
