#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QWidget>

#include "forms/application.h"
#include "forms/application_title.h"
#include "forms/codepage_qt.h"
#include "forms/platform.h"
#include "forms/platform_posix.h"

namespace {

// QApplication keeps references to its argument count and vector for its whole
// life. The program takes no command line: Qt sees only the program's path.
int g_argc = 1;
std::string g_programPath;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

struct TApplication::Peer {
  std::unique_ptr<QApplication> ownQApplication;
  // The queued calls and the end request's notifier live here.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

TApplication::TApplication()
    : peer_(std::make_unique<Peer>()), startShowCommand_(StartShowCommand) {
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
    peer_->ownQApplication = std::make_unique<QApplication>(g_argc, g_argv);
  }
  QGuiApplication::setQuitOnLastWindowClosed(false);

  const int fd = TerminationRequestDescriptor();
  if (fd >= 0) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, peer_->context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, peer_->context.get(), [this] {
      DrainTerminationRequests();
      Terminate();
    });
  }
  Application = this;
}

TApplication::~TApplication() {
  EndNow();
  peer_->context.reset();
  if (Application == this) Application = nullptr;
  peer_->ownQApplication.reset();
}

void TApplication::EndNow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) widget->hide();
  }
  DestroyForms();
}

void TApplication::Run() {
  if (mainForm_ == nullptr || terminated_) return;
  mainForm_->ShowInState(StartWindowState(startShowCommand_()));
  QApplication::exec();
  terminated_ = true;
}

void TApplication::Terminate() {
  QMetaObject::invokeMethod(
      peer_->context.get(),
      [this] {
        terminated_ = true;
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
}

void TApplication::SetIcon(const char* const* xpm) {
  QApplication::setWindowIcon(QIcon(QPixmap(xpm)));
}
