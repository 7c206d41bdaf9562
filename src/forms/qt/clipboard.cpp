#include "forms/qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

bool WriteSystemClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text);
  return clipboard->ownsClipboard() || clipboard->text() == text;
}

ClipboardWriter g_writer = WriteSystemClipboard;

}  // namespace

bool WriteClipboardText(const QString& text) { return g_writer(text); }

ClipboardWriter SetClipboardWriter(ClipboardWriter writer) {
  ClipboardWriter previous = g_writer;
  g_writer = writer != nullptr ? writer : WriteSystemClipboard;
  return previous;
}
