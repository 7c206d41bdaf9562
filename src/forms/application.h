#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/peer.h"

// The application object: one per program, alive from the start until the end.
// It holds the application title, reads the program path on demand, owns the
// windows created through it (the first is the main window, whose closing ends
// the program) and runs the event loop.
class TApplication {
 public:
  // Readies the window toolkit with the program icon (Windows: and the hidden
  // window that carries the taskbar entry, labelled with the application title).
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates a window of class T and stores it in reference; the first window so
  // created becomes the main window. If construction fails, reference is left
  // null and the error goes on to the caller.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    auto form = std::make_unique<T>();
    reference = form.get();
    T** slot = &reference;
    AdoptForm(std::move(form), [slot] { *slot = nullptr; });
  }

  // Applies the start request, shows the main window and runs the event loop
  // until the program is terminated.
  void Run();

  // Asks the loop to end; takes effect after the events already waiting. Open
  // modal boxes close.
  void Terminate();

  // The end, at once: what is still shown is hidden and the windows are
  // destroyed, newest first (also when the system ends the session).
  void EndNow();

  const std::string& Title() const;
  std::string ExeName() const;
  TForm* MainForm() const { return mainForm_; }

  // Where the start show command comes from (the system, unless a test says).
  void SetStartShowCommandSource(std::function<int()> source);

  // The window toolkit's part of the application object (see forms/peer.h).
  struct Peer;

 private:
  void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference);
  void DestroyForms();

  struct OwnedForm {
    std::unique_ptr<TForm> form;
    std::function<void()> clearReference;
  };

  PeerPtr<Peer> peer_;
  std::vector<OwnedForm> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::function<int()> startShowCommand_;
};

// The program's application object, or null before it exists and after its end.
extern TApplication* Application;
