#include "forms/application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include "forms/codepage.h"
#include "forms/dispatch.h"
#include "forms/form.h"
#include "forms/platform.h"
#include "forms/start_request.h"
#include "forms/title.h"

TApplication* Application = nullptr;

namespace {

// QApplication keeps references to its argument count and vector for its whole
// life. The program takes no command line: Qt sees only the program's path.
int g_argc = 1;
std::string g_programPath;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

std::string ProgramTitle() {
  return DeriveApplicationTitle(ProgramPathInAnsi(), kPathDelimiters, IsAnsiLeadByte, AnsiLower);
}

std::string ApplicationTitle() { return Application ? Application->Title() : ProgramTitle(); }

TApplication::TApplication() : title_(ProgramTitle()), startShowCommand_(StartShowCommand) {
  const QString title = AnsiToQString(title_);
  QCoreApplication::setApplicationName(title);
  QGuiApplication::setDesktopFileName(title);
  if (QCoreApplication::instance() == nullptr) {
    g_programPath = ReadProgramPath();
    if (g_programPath.empty()) g_programPath = title_;
    g_argc = 1;
    g_argv[0] = g_programPath.data();
    ownQApplication_ = std::make_unique<QApplication>(g_argc, g_argv);
  }
  QGuiApplication::setQuitOnLastWindowClosed(false);

  const int fd = TerminationRequestDescriptor();
  if (fd >= 0) {
    terminationNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(terminationNotifier_, &QSocketNotifier::activated, this, [this] {
      DrainTerminationRequests();
      Terminate();
    });
  }
  Application = this;
}

TApplication::~TApplication() {
  // The end: hide what is still shown, destroy the windows (newest first), then
  // the toolkit.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) widget->hide();
  }
  DestroyForms();
  delete terminationNotifier_;
  terminationNotifier_ = nullptr;
  if (Application == this) Application = nullptr;
  ownQApplication_.reset();
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
  if (mainForm_ == nullptr) mainForm_ = form.get();
  forms_.push_back({std::move(form), std::move(clearReference)});
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    OwnedForm owned = std::move(forms_.back());
    forms_.pop_back();
    if (owned.form.get() == mainForm_) mainForm_ = nullptr;
    owned.form.reset();
    if (owned.clearReference) owned.clearReference();
  }
}

void TApplication::Run() {
  if (mainForm_ == nullptr || terminated_) return;
  mainForm_->ShowInState(StartWindowState(startShowCommand_()));
  QApplication::exec();
  terminated_ = true;
}

void TApplication::Terminate() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        terminated_ = true;
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
}

std::string TApplication::ExeName() const { return ReadProgramPath(); }

void TApplication::SetIcon(const QIcon& icon) { QApplication::setWindowIcon(icon); }

void TApplication::HandleException(QObject*) { ShowCurrentException(); }

void TApplication::SetStartShowCommandSource(std::function<int()> source) {
  startShowCommand_ = std::move(source);
}
