#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>

#include "core/resources.h"
#include "core/system.h"
#include "forms/backend.h"
#include "forms/errors.h"
#include "forms/qt/accessibility.h"
#include "forms/qt/text.h"
#include "forms/rules/text.h"
#include "forms/title.h"

namespace {

// QApplication keeps references to its argument count and vector for its whole
// life. The program takes no command line: Qt sees only the program's path.
int g_argc = 1;
std::string g_programPath;
char* g_argv[2] = {nullptr, nullptr};

QtMessageHandler g_previousHandler = nullptr;

void WriteToStandardError(const std::string& ansiText) {
  const QByteArray bytes = AnsiToQString(ansiText).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (g_previousHandler != nullptr) g_previousHandler(type, context, message);
    return;
  }
  const void* address = P1_RETURN_ADDRESS();
  WriteToStandardError(ApplicationErrorText("EPlatformError", ModuleFileName(address), address,
                                            QStringToAnsi(message.trimmed())));
  _exit(1);
}

QIcon ProgramIcon() {
  const std::optional<std::string> xpm = FindProgramResource("MAINICON");
  QPixmap picture;
  if (xpm) {
    picture.loadFromData(reinterpret_cast<const uchar*>(xpm->data()),
                         static_cast<uint>(xpm->size()), "XPM");
  }
  return QIcon(picture);
}

}  // namespace

struct TApplication::Peer {
  std::unique_ptr<QApplication> ownQApplication;  // destroyed last
  // The queued calls and the end request's notifier live here.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

TApplication::Peer* MakePeer(TApplication& owner) {
  // Qt's fatal messages end the program without an abort, the first one
  // (QApplication finds no display) included.
  [[maybe_unused]] static const bool handlerInstalled =
      (g_previousHandler = qInstallMessageHandler(OnToolkitMessage), true);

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
  InstallAccessibility();
  QApplication::setWindowIcon(ProgramIcon());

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

void RunEventLoop(TApplication::Peer&) { QApplication::exec(); }

void PostLoopEnd(TApplication::Peer& peer) {
  QMetaObject::invokeMethod(
      peer.context.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ShowStartupFailure(const std::string& text) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
      QGuiApplication::primaryScreen() != nullptr) {
    ShowApplicationErrorBox(text);
  } else {
    WriteToStandardError(text);
  }
}
