#include "forms/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>

#include "forms/qt/boxes.h"
#include "forms/qt/form.h"

namespace {

// The message box's text: a label with the text as its name and as its text.
// It is read only, has no caret or selection, and says nothing of where each
// character is drawn.
class AccessibleMessageText : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit AccessibleMessageText(MessageText* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Read();
    return QAccessibleWidget::text(t);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString& read = Read();
    startOffset = qBound(0, startOffset, int(read.size()));
    endOffset = endOffset < 0 ? int(read.size()) : qBound(startOffset, endOffset, int(read.size()));
    return read.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(Read().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

 private:
  const QString& Read() const { return static_cast<const MessageText*>(widget())->ReadText(); }
};

QAccessibleInterface* AccessibleFor(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == QLatin1String(MessageText::staticMetaObject.className())) {
    return new AccessibleMessageText(static_cast<MessageText*>(widget));
  }
  // A reader speaks an alert with the text in it as soon as it shows, as it does
  // the stop box.
  if (className == QLatin1String(MessageForm::staticMetaObject.className())) {
    return new QAccessibleWidget(widget, QAccessible::AlertMessage);
  }
  // A top-level window, named by its caption (the toolkit's name for a window).
  if (className == QLatin1String(QtFormWindow::staticMetaObject.className())) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(AccessibleFor), true);
}
