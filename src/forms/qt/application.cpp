#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QWidget>

#include "core/system.h"
#include "forms/backend.h"
#include "forms/qt/text.h"

namespace {

// QApplication keeps references to its argument count and vector for its whole
// life. The program takes no command line: Qt sees only the program's path.
int g_argc = 1;
std::string g_programPath;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

struct TApplication::Peer {
  std::unique_ptr<QApplication> ownQApplication;  // destroyed last
  // The queued calls and the end request's notifier live here.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

TApplication::Peer* MakePeer(TApplication& owner) {
  auto peer = std::make_unique<TApplication::Peer>();
  const QString title = AnsiToQString(ApplicationTitle());
  QCoreApplication::setApplicationName(title);
  QGuiApplication::setDesktopFileName(title);
  if (QCoreApplication::instance() == nullptr) {
    g_programPath = ReadProgramPath();
    if (g_programPath.empty()) g_programPath = ApplicationTitle();
    g_argc = 1;
    g_argv[0] = g_programPath.data();
    // The window keeps its own pixel layout; the screen density is handled by the
    // window itself, so Qt's own scaling stays off.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    peer->ownQApplication = std::make_unique<QApplication>(g_argc, g_argv);
  }
  QGuiApplication::setQuitOnLastWindowClosed(false);

  const int fd = TerminationRequestDescriptor();
  if (fd >= 0) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, peer->context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, peer->context.get(), [&owner] {
      DrainTerminationRequests();
      owner.Terminate();
    });
  }
  return peer.release();
}

void DestroyPeer(TApplication::Peer* peer) noexcept { delete peer; }

void CloseToolkit(TApplication::Peer& peer) { peer.context.reset(); }

void HideForEnd(TApplication::Peer&, const std::vector<TForm*>&) {
  // Every top-level window: the forms and any box still open.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) widget->hide();
  }
}

void PrepareMainWindow(TApplication::Peer&, TForm&, WindowState) {}

void RunEventLoop(TApplication::Peer&, const bool&) { QApplication::exec(); }

void PostLoopEnd(TApplication::Peer& peer, bool& terminated) {
  QMetaObject::invokeMethod(
      peer.context.get(),
      [&terminated] {
        terminated = true;
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
}

void SetProgramIcon(TApplication::Peer&, const char* const* xpm) {
  QApplication::setWindowIcon(QIcon(QPixmap(xpm)));
}
