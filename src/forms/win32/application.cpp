#include <windows.h>

#include <utility>

#include "forms/backend.h"
#include "forms/title.h"
#include "forms/win32/form.h"
#include "forms/win32/taskbar_window.h"

// Nothing to keep: the application's window is the taskbar window (taskbar_window.h).
struct TApplication::Peer {};

TApplication::Peer* MakePeer(TApplication& owner) {
  auto peer = std::make_unique<TApplication::Peer>();
  TaskbarRequests requests;
  requests.close = [&owner] {
    if (owner.MainForm() != nullptr) owner.MainForm()->Close();
  };
  requests.endSession = [&owner] { owner.EndNow(); };
  CreateTaskbarWindow(ApplicationTitle(), std::move(requests));
  return peer.release();
}

void DestroyPeer(TApplication::Peer* peer) noexcept { delete peer; }

void CloseToolkit(TApplication::Peer&) { DestroyTaskbarWindow(); }

void HideForEnd(TApplication::Peer&, const std::vector<TForm*>& forms) {
  if (TaskbarWindow() != nullptr) ShowWindow(TaskbarWindow(), SW_HIDE);
  for (TForm* form : forms) {
    if (HWND hwnd = form->GetPeer().hwnd) ShowWindow(hwnd, SW_HIDE);
  }
}

void RunEventLoop(TApplication::Peer&) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // the quit request
    if (HandleFormKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PostLoopEnd(TApplication::Peer&) {
  // Queued: the loop ends once the events already waiting are handled.
  PostQuitMessage(0);
}
