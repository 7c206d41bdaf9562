#include <unistd.h>

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <string>

#include "core/system.h"
#include "forms/backend.h"
#include "forms/errors.h"
#include "forms/qt/text.h"
#include "forms/rules/text.h"

namespace {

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

}  // namespace

void InstallToolkitFatalHandler() { g_previousHandler = qInstallMessageHandler(OnToolkitMessage); }

void ShowStartupFailure(const std::string& text) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
      QGuiApplication::primaryScreen() != nullptr) {
    ShowApplicationErrorBox(text);
  } else {
    WriteToStandardError(text);
  }
}
