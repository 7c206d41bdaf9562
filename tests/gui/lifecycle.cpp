// The program's start and end, each run in a child process of this test: closing
// the main window and the end request both end the program with status 0 (an
// open box closes by itself), a start-up failure shows "Application Error" and
// ends with status 1, and so does a missing display, without an abort.

#include <signal.h>

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "Unit1.h"
#include "core/exception.h"
#include "core/system.h"
#include "forms/application.h"
#include "forms/boxes.h"
#include "forms/errors.h"
#include "forms/qt/form.h"
#include "modal_helpers.h"

namespace {

const char* const kScenarioVariable = "P1_LIFECYCLE_SCENARIO";

P1_DECLARE_EXCEPTION(EBrokenForm, Exception);

class BrokenForm : public TForm {
 public:
  BrokenForm() { throw EBrokenForm("The window could not be built"); }
};

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// The entry point's steps, with a scenario's own actions added.
int RunScenario(const QByteArray& scenario) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  SuppressSystemFailureBoxes();
  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>();
    QTimer::singleShot(20000, [] { _exit(3); });  // never outlive the test
    if (scenario == "startup-failure") {
      BrokenForm* broken = nullptr;
      Application->CreateForm(broken);
    }
    Application->CreateForm(Form1);
    if (scenario == "start-maximised") {
      Application->SetStartShowCommandSource([] { return 3; });
      QTimer::singleShot(0, [] {
        if (QtWidget(*Form1)->isMaximized()) Say("maximised");
        Form1->Close();
      });
    } else if (scenario == "close") {
      QTimer::singleShot(0, [] { Form1->Close(); });
    } else if (scenario == "end-request-with-box-open") {
      QTimer::singleShot(0, [] {
        DispatchEvent([] {
          WhenModalOpens([](QWidget*) { Say("box open"); });
          ShowMessageBox("Dziala");
          Say("box closed");
        });
      });
    }
    Application->Run();
  } catch (...) {
    WhenModalOpens([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      std::printf("[%s]\n[%s]\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
      box->accept();
    });
    ReportStartupFailure();
    return 1;
  }
  application.reset();
  if (Form1 == nullptr) Say("window destroyed");
  return 0;
}

struct ChildResult {
  bool finished = false;
  QProcess::ExitStatus status = QProcess::CrashExit;
  int exitCode = -1;
  QString out, err;
};

ChildResult RunChild(const QString& program, const QByteArray& scenario,
                     const std::function<void(QProcessEnvironment&)>& adjust = {},
                     const std::function<void(QProcess&)>& whileRunning = {}) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kScenarioVariable, QString::fromLatin1(scenario));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (adjust) adjust(env);
  child.setProcessEnvironment(env);
  child.start(program, {});
  ChildResult result;
  if (!child.waitForStarted(10000)) return result;
  if (whileRunning) whileRunning(child);
  result.finished = child.waitForFinished(20000);
  if (!result.finished) {
    child.kill();
    child.waitForFinished(5000);
  }
  result.status = child.exitStatus();
  result.exitCode = child.exitCode();
  result.out += QString::fromLocal8Bit(child.readAllStandardOutput());
  result.err = QString::fromLocal8Bit(child.readAllStandardError());
  return result;
}

void WithoutDisplay(QProcessEnvironment& env) {
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
}

}  // namespace

class LifecycleTest : public QObject {
  Q_OBJECT

 private slots:
  void closingTheMainWindowEndsWithStatusZero() {
    const ChildResult r = RunChild(QCoreApplication::applicationFilePath(), "close");
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("window destroyed"), qPrintable(r.out));
  }

  void startRequestReachesTheMainWindow() {
    const ChildResult r = RunChild(QCoreApplication::applicationFilePath(), "start-maximised");
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("maximised"), qPrintable(r.out));
  }

  void endRequestClosesTheOpenBoxAndEndsWithStatusZero() {
    QString seen;
    const ChildResult r = RunChild(QCoreApplication::applicationFilePath(),
                                   "end-request-with-box-open", {}, [&](QProcess& child) {
                                     QDeadlineTimer deadline(15000);
                                     while (!seen.contains("box open") && !deadline.hasExpired() &&
                                            child.state() == QProcess::Running) {
                                       child.waitForReadyRead(200);
                                       seen +=
                                           QString::fromLocal8Bit(child.readAllStandardOutput());
                                     }
                                     ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
                                   });
    QVERIFY2(seen.contains("box open"), qPrintable(seen));
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("box closed"), qPrintable(r.out));
    QVERIFY2(r.out.contains("window destroyed"), qPrintable(r.out));
  }

  void startupFailureShowsApplicationErrorAndEndsWithStatusOne() {
    const ChildResult r = RunChild(QCoreApplication::applicationFilePath(), "startup-failure");
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.startsWith("[Application Error]\n[Exception EBrokenForm in module "
                              "gui_lifecycle at "),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(".\nThe window could not be built.\n]"), qPrintable(r.out));
  }

  void noDisplayPrintsTheFailureAndEndsWithStatusOne_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("toolkit") << QCoreApplication::applicationFilePath();
    const QString project1 = QDir(QCoreApplication::applicationDirPath()).filePath("../Project1");
    if (QFile::exists(project1)) QTest::newRow("Project1") << project1;
  }
  void noDisplayPrintsTheFailureAndEndsWithStatusOne() {
    QFETCH(QString, program);
    const ChildResult r = RunChild(program, "no-display", WithoutDisplay);
    QVERIFY(r.finished);
    QCOMPARE(r.status, QProcess::NormalExit);  // not an abort
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Exception EPlatformError in module "), qPrintable(r.err));
    QVERIFY2(r.err.contains(QRegularExpression(" at [0-9A-F]{8,}\\.\r\n")), qPrintable(r.err));
    QVERIFY2(r.err.endsWith(".\r\n"), qPrintable(r.err));
  }
};

int main(int argc, char* argv[]) {
  const QByteArray scenario = qgetenv(kScenarioVariable);
  if (!scenario.isEmpty()) return RunScenario(scenario);
  QApplication app(argc, argv);
  LifecycleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "lifecycle.moc"
