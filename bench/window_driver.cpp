// Drives real windows on an X display (Xvfb, no window manager) and times what a user
// sees, without sleeping inside any timing: every time ends at the map event of the
// window on the screen.
//
//   bench_window_driver start [--] command [arguments...]
//     Starts the command and prints "<ms from exec to its window mapped> <resident
//     KiB once it is idle>", then ends it.
//   bench_window_driver click <presses> <x> <y> -- command... [-- command...]
//     Starts each command (all at once), then, in rounds that take each of them in
//     turn (the order rotating), presses and releases mouse button 1 at (x, y) of
//     its window through XTest and prints "<command number> <ms from the press to
//     the box mapped>"; the box is closed with Return before the next press.
// Every wait gives up after 60 s with an error.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_window_driver: %s\n", what.c_str());
  std::exit(1);
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The size of every top-level window as last created or configured, from the root's
// events: a window of 1 x 1 (the Windows program's taskbar window under wine) is not a
// window on the screen.
std::map<Window, std::pair<int, int>> gSizes;

void NoteSize(const XEvent& event) {
  if (event.type == CreateNotify) {
    gSizes[event.xcreatewindow.window] = {event.xcreatewindow.width, event.xcreatewindow.height};
  } else if (event.type == ConfigureNotify) {
    gSizes[event.xconfigure.window] = {event.xconfigure.width, event.xconfigure.height};
  }
}

bool Shown(Window window) {
  const auto size = gSizes.find(window);
  return size == gSizes.end() || size->second.first > 1 || size->second.second > 1;
}

// The next event, waiting at most 60 s.
XEvent NextEvent(Display* display) {
  const auto start = Clock::now();
  while (XPending(display) == 0) {
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    const int left = 60000 - static_cast<int>(MsSince(start));
    if (left <= 0 || poll(&p, 1, left) == 0) Die("no window event within 60 s");
  }
  XEvent event;
  XNextEvent(display, &event);
  NoteSize(event);
  return event;
}

// Waits for the map of a top-level window on the screen not in known; returns it.
Window WaitForMap(Display* display, const std::set<Window>& known) {
  for (;;) {
    const XEvent event = NextEvent(display);
    if (event.type == MapNotify && known.count(event.xmap.window) == 0 &&
        Shown(event.xmap.window)) {
      return event.xmap.window;
    }
  }
}

void WaitForUnmap(Display* display, Window window) {
  for (;;) {
    const XEvent event = NextEvent(display);
    if ((event.type == UnmapNotify && event.xunmap.window == window) ||
        (event.type == DestroyNotify && event.xdestroywindow.window == window)) {
      return;
    }
  }
}

pid_t Start(const std::vector<char*>& command) {
  std::vector<char*> argv = command;
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) Die("fork failed");
  if (child == 0) {
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  return child;
}

void Stop(pid_t child) {
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Handles the X round trips until none is pending for a while: the program has
// settled after mapping its window (only for the memory figure, never in a timing).
void Settle(Display* display, int ms) {
  const auto start = Clock::now();
  while (MsSince(start) < ms) {
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      XEvent event;
      while (XPending(display) > 0) {
        XNextEvent(display, &event);
        NoteSize(event);
      }
    }
  }
}

void PressKey(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

int StartMode(Display* display, std::vector<char*> command) {
  const auto start = Clock::now();
  const pid_t child = Start(command);
  const Window window = WaitForMap(display, {});
  const double ms = MsSince(start);
  Settle(display, 500);
  std::printf("%.3f %ld\n", ms, ResidentKiB(child));
  std::fflush(stdout);
  Stop(child);
  (void)window;
  return 0;
}

int ClickMode(Display* display, int presses, int x, int y,
              const std::vector<std::vector<char*>>& commands) {
  std::vector<pid_t> children;
  std::vector<Window> windows;
  std::set<Window> known;
  for (const auto& command : commands) {
    children.push_back(Start(command));
    windows.push_back(WaitForMap(display, known));
    known.insert(windows.back());
  }
  Settle(display, 300);
  for (int round = 0; round < presses; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(round)) % commands.size();
      const Window window = windows[which];
      // Untimed: the window on top and the pointer over the button.
      XRaiseWindow(display, window);
      int rootX = 0;
      int rootY = 0;
      Window child = 0;
      XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                            &child);
      XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
      XSync(display, False);
      Settle(display, 30);

      const auto start = Clock::now();
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XFlush(display);
      const Window box = WaitForMap(display, known);
      const double ms = MsSince(start);
      std::printf("%zu %.3f\n", which + 1, ms);
      std::fflush(stdout);

      XSetInputFocus(display, box, RevertToPointerRoot, CurrentTime);
      XSync(display, False);
      PressKey(display, XK_Return);
      WaitForUnmap(display, box);
    }
  }
  for (const pid_t child : children) Stop(child);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Die("cannot open the display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) Die("no XTest");
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "start" && argc > 2) {
    int first = 2;
    if (std::strcmp(argv[first], "--") == 0) ++first;
    return StartMode(display, std::vector<char*>(argv + first, argv + argc));
  }
  if (mode == "click" && argc > 6 && std::strcmp(argv[5], "--") == 0) {
    std::vector<std::vector<char*>> commands(1);
    for (int i = 6; i < argc; ++i) {
      if (std::strcmp(argv[i], "--") == 0) {
        commands.emplace_back();
      } else {
        commands.back().push_back(argv[i]);
      }
    }
    return ClickMode(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), commands);
  }
  std::fprintf(stderr,
               "usage: %s start command...\n"
               "       %s click presses x y -- command... [-- command...]\n",
               argv[0], argv[0]);
  return 2;
}
