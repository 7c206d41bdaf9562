#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/button.h"
#include "forms/peer.h"
#include "forms/rules/keys.h"

struct FormDescription;

// A top-level window built from a stored description (see stored_description.h):
// place, outer size (frame included), caption, colours, font, its buttons with
// their tab order and click handlers, and the layout adapted to the screen density.
// The layout counts as designed at kDesignPixelsPerInch (96); the description's
// "PixelsPerInch" is not read.
//
// The client area scrolls: when the window is made smaller than the area its
// controls occupy, scroll bars appear. Closing the window is never refused; it
// runs OnClose, which the application object sets on its main window.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Shows the window in the given state (the start request).
  void ShowInState(WindowState state);

  // Closes the window, as its close button would.
  void Close();

  // Runs after the window has been closed.
  std::function<void()> OnClose;

  // The button the description names so, or null.
  TButton* FindButton(std::string_view name) const;

  // The toolkit's window (see forms/peer.h).
  struct Peer;
  Peer& GetPeer() const { return *peer_; }

 protected:
  // Makes a handler known under its published name, for the description's
  // "OnClick" values. Publish every handler before CreateFromDescription().
  void PublishHandler(const std::string& name, TNotifyEvent handler);

  // Builds the window and its controls from the description that the program
  // keeps under descriptionName ("TFORM1"). Throws Exception when the description
  // is missing or broken, names an unknown handler or an unknown control class.
  void CreateFromDescription(const std::string& descriptionName);

 private:
  void Build(const FormDescription& description);

  PeerPtr<Peer> peer_;
  std::vector<std::unique_ptr<TButton>> controls_;  // destroyed before the window
  std::map<std::string, TNotifyEvent> handlers_;
};

// The screen density the window layout adapts to: the primary screen's logical
// pixels per inch, unless a test has set its own.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInchForTesting(int pixelsPerInch);  // 0 restores the screen's

// The system colours a description may name ("clBtnFace", "clBtnText", "clWindow",
// "clWindowText"); throws Exception "Invalid property value: <name>" for others.
enum class SystemColour { BtnFace, BtnText, Window, WindowText };
SystemColour DescribedColour(const std::string& name);

// The stored description kept with the program under name, as text; throws
// Exception when there is none.
std::string LoadStoredDescription(const std::string& name);
