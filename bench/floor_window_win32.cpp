// The floor that the Windows program's window is measured against (bench/window_wine.sh):
// the least a Win32 program of the same shape does. One window of 312 x 215 with one
// button where the program's button for the same test sits; its click does, blocking,
// what the test does at the least, and shows the answer with MessageBoxA:
//   floor_window get URL          a GET over a plain blocking Windows Sockets socket
//                                 (the host resolved, the reply received 64 KiB at a
//                                 time to the close), the body's first 14 bytes
//   floor_window file URL FILE    the URL fetched with URLDownloadToFileA into FILE
//                                 (its cached copy dropped first, so that the server
//                                 is asked), the file flushed, "ok"
//   floor_window                  the window alone (start-up)
//   floor_window buttons          the window with two captioned buttons (start-up)
// It links the system libraries the program does.
#include <winsock2.h>
#include <ws2tcpip.h>
// After the sockets header.
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <string>

#include "floor_url.h"

namespace {

std::string gMode;
std::string gUrl;
std::string gFile;

std::string PlainGet(const std::string& url) {
  const FloorUrl parts = SplitFloorUrl(url);
  const std::string& host = parts.host;
  const std::string& port = parts.port;
  const std::string& path = parts.path;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return "no host";
  const SOCKET fd = socket(AF_INET, SOCK_STREAM, 0);
  const int connected = connect(fd, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (connected != 0) {
    closesocket(fd);
    return "no connection";
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), static_cast<int>(request.size()), 0);
  // 64 KiB receives into one buffer until the close, keeping only the head and the
  // body's first bytes.
  std::string kept;
  static char buffer[64 * 1024];
  for (;;) {
    const int n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (kept.size() < 4096) kept.append(buffer, std::min(n, 4096));
  }
  closesocket(fd);
  const std::size_t body = kept.find("\r\n\r\n");
  return body == std::string::npos ? kept.substr(0, 14) : kept.substr(body + 4, 14);
}

std::string DownloadToFile(const std::string& url, const std::string& path) {
  DeleteUrlCacheEntryA(url.c_str());
  if (FAILED(URLDownloadToFileA(nullptr, url.c_str(), path.c_str(), 0, nullptr))) {
    return "failed";
  }
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "no file";
  FlushFileBuffers(file);
  CloseHandle(file);
  return "ok";
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && !gMode.empty()) {
    const std::string text = gMode == "file" ? DownloadToFile(gUrl, gFile) : PlainGet(gUrl);
    MessageBoxA(window, text.c_str(), "Floor", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void AddButton(HWND window, const char* caption, int x) {
  CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, 8,
                  75, 25, window, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gMode = argc > 1 ? argv[1] : "";
  gUrl = argc > 2 ? argv[2] : "";
  gFile = argc > 3 ? argv[3] : "";
  if (gMode == "get") {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  } else if (gMode == "file") {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "Floor";
  RegisterClassA(&windowClass);
  const HWND window = CreateWindowExA(0, "Floor", "Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 312, 215, nullptr, nullptr, instance, nullptr);
  if (gMode == "buttons") {
    AddButton(window, "Metoda 1", 16);
    AddButton(window, "Metoda 2", 104);
  } else if (!gMode.empty()) {
    AddButton(window, gMode == "file" ? "Metoda 1" : "Metoda 2", gMode == "file" ? 16 : 104);
  }
  ShowWindow(window, SW_SHOW);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
