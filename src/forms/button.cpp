#include "forms/button.h"

#include <QKeyEvent>

#include "forms/dispatch.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TButton::SetCaption(const QString& caption) {
  caption_ = caption;
  QString shown = caption;
  shown.replace(QLatin1Char('&'), QLatin1String("&&"));  // no accelerator
  setText(shown);
}

void TButton::Click() {
  DispatchEvent(this, [this] {
    if (OnClick) OnClick(this);
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        click();
        return;
      case Qt::Key_Right:
      case Qt::Key_Down:
        event->accept();
        focusNextChild();
        return;
      case Qt::Key_Left:
      case Qt::Key_Up:
        event->accept();
        focusPreviousChild();
        return;
      default:
        break;
    }
  }
  QPushButton::keyPressEvent(event);
}
