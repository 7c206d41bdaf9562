#include "forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/exception.h"
#include "forms/application.h"
#include "forms/density.h"

namespace {

int g_pixelsPerInchOverride = 0;

// Typefaces of the stored descriptions that this system lacks, and the nearest
// one it has: "MS Sans Serif" is a small sans-serif face; DejaVu Sans is the
// sans-serif face every Debian desktop has (fonts-dejavu-core).
QString NearestFamily(const QString& family) {
  if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("DejaVu Sans");
  }
  return family;
}

// The system colours a description may name, from the toolkit's palette.
std::optional<QColor> SystemColour(const QString& name) {
  const QPalette system = QApplication::palette();
  if (name == QLatin1String("clBtnFace")) return system.color(QPalette::Button);
  if (name == QLatin1String("clBtnText")) return system.color(QPalette::ButtonText);
  if (name == QLatin1String("clWindow")) return system.color(QPalette::Base);
  if (name == QLatin1String("clWindowText")) return system.color(QPalette::WindowText);
  return std::nullopt;
}

QColor DescribedColour(const QString& name) {
  const auto colour = SystemColour(name);
  if (!colour) throw Exception("Invalid property value: " + name.toStdString());
  return *colour;
}

}  // namespace

int ScreenPixelsPerInch() {
  if (g_pixelsPerInchOverride > 0) return g_pixelsPerInchOverride;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : kDesignPixelsPerInch;
}

void SetScreenPixelsPerInchForTesting(int pixelsPerInch) {
  g_pixelsPerInchOverride = pixelsPerInch;
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setFocusPolicy(Qt::NoFocus);
  scrollArea_->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setAutoFillBackground(true);
  client_->setBackgroundRole(QPalette::Window);
  scrollArea_->setWidget(client_);
  scrollArea_->setGeometry(rect());
}

TForm::~TForm() = default;

void TForm::PublishHandler(const std::string& name, TNotifyEvent handler) {
  handlers_[name] = std::move(handler);
}

void TForm::ApplyStoredDescription() {
  storedOuterSize_ = size();
  const QVariant left = property("Left");
  const QVariant top = property("Top");
  if (left.isValid() && top.isValid()) move(left.toInt(), top.toInt());
  ApplyColours();
  ApplyFont();
  AdoptControls();
  ScaleForDensity();
  UpdateScrollRange();
  resize(storedOuterSize_);
}

void TForm::ApplyColours() {
  QPalette palette = this->palette();
  const QString colour = property("Color").toString();
  if (!colour.isEmpty()) palette.setColor(QPalette::Window, DescribedColour(colour));
  const QString fontColour = property("Font.Color").toString();
  if (!fontColour.isEmpty()) palette.setColor(QPalette::WindowText, DescribedColour(fontColour));
  setPalette(palette);
}

void TForm::ApplyFont() {
  QFont font = this->font();
  const QString family = property("Font.Name").toString();
  if (!family.isEmpty()) {
    font.setFamily(NearestFamily(family));
    font.setStyleHint(QFont::SansSerif);
  }
  // A negative height is the character height, a positive one the cell height;
  // Qt's pixel size is the character height, which is close enough for either.
  const int height = property("Font.Height").toInt();
  if (height != 0) font.setPixelSize(std::abs(height));
  setFont(font);
}

void TForm::AdoptControls() {
  std::vector<QWidget*> controls;
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && widget != scrollArea_) controls.push_back(widget);
  }
  for (QWidget* control : controls) {
    const QRect bounds = control->geometry();
    control->setParent(client_);
    control->setGeometry(bounds);
    control->show();
    if (auto* button = qobject_cast<TButton*>(control)) {
      button->SetCaption(button->text());
      const QString handlerName = button->property("OnClick").toString();
      if (!handlerName.isEmpty()) {
        const auto found = handlers_.find(handlerName.toStdString());
        if (found == handlers_.end()) {
          throw Exception("Handler " + handlerName.toStdString() + " not found");
        }
        button->OnClick = found->second;
      }
    }
  }

  std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
    return a->property("TabOrder").toInt() < b->property("TabOrder").toInt();
  });
  QWidget* previous = nullptr;
  for (QWidget* control : controls) {
    if (control->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, control);
    } else {
      control->setFocus();  // the first in tab order has the focus when the window opens
    }
    previous = control;
  }
}

void TForm::ScaleForDensity() {
  const int pixelsPerInch = ScreenPixelsPerInch();
  if (pixelsPerInch == kDesignPixelsPerInch) return;
  const int height = property("Font.Height").toInt();
  if (height != 0) {
    QFont font = this->font();
    font.setPixelSize(std::max(1, std::abs(ScaleFontHeight(height, pixelsPerInch))));
    setFont(font);
  }
  const int designTextHeight = property("TextHeight").toInt();
  const int measured = QFontMetrics(font()).height();
  if (designTextHeight <= 0 || measured == designTextHeight) return;
  for (QObject* child : client_->children()) {
    if (auto* control = qobject_cast<QWidget*>(child)) {
      control->setGeometry(ScaleControlBounds(control->geometry(), measured, designTextHeight));
    }
  }
}

void TForm::UpdateScrollRange() {
  QSize extent(0, 0);
  for (QObject* child : client_->children()) {
    if (auto* control = qobject_cast<QWidget*>(child)) {
      const QRect g = control->geometry();
      extent = extent.expandedTo(QSize(g.x() + g.width(), g.y() + g.height()));
    }
  }
  client_->setMinimumSize(extent);
}

void TForm::FitOuterSize() {
  // The description's size is the outer one, frame included. The frame is known
  // only once a window manager has framed the window (never without one).
  if (outerSizeFitted_ || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QSize frameExtra = frameGeometry().size() - geometry().size();
  if (frameExtra.width() <= 0 && frameExtra.height() <= 0) return;
  outerSizeFitted_ = true;
  resize(storedOuterSize_ - frameExtra);
}

void TForm::ShowInState(TWindowState state) {
  switch (state) {
    case TWindowState::wsMaximized:
      showMaximized();
      break;
    case TWindowState::wsMinimized:
      showMinimized();
      break;
    case TWindowState::wsNormal:
      show();
      break;
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  // Closing the main window is never refused and ends the program.
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
  event->accept();
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Resize:
      scrollArea_->setGeometry(rect());
      FitOuterSize();
      break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::WindowStateChange:
      FitOuterSize();
      break;
    default:
      break;
  }
  return handled;
}
