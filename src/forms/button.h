#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/geometry.h"
#include "forms/peer.h"

// The root of the toolkit's objects; a click handler receives the object the
// event came from.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A push button. A click (mouse, Space, or Enter while it has the focus) runs
// OnClick through the event dispatcher, so an error that leaves the handler is
// shown in the error box and never travels through the window toolkit. The arrow
// keys move the focus like Tab and Shift+Tab. The caption has no keyboard
// accelerator: an "&" in it shows as itself.
class TButton : public TObject {
 public:
  TButton();
  ~TButton() override;
  TButton(const TButton&) = delete;
  TButton& operator=(const TButton&) = delete;

  TNotifyEvent OnClick;

  // The name the stored description gives the button ("Button1").
  const std::string& Name() const { return name_; }
  void SetName(std::string name);

  // The caption as the description spells it (UTF-8).
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // Place and size in the parent's client area.
  Rect Bounds() const;
  void SetBounds(const Rect& bounds);

  // Runs OnClick as a click on the button would.
  void Click();

  // The toolkit's button (see forms/peer.h).
  struct Peer;
  Peer& GetPeer() const { return *peer_; }

 private:
  PeerPtr<Peer> peer_;
  std::string name_;
  std::string caption_;
};
