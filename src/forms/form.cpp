#include "forms/form.h"

#include <algorithm>

#include "core/exception.h"
#include "core/resources.h"
#include "forms/backend.h"
#include "forms/rules/layout.h"
#include "forms/rules/stored_description.h"

namespace {

int g_pixelsPerInchOverride = 0;

}  // namespace

int ScreenPixelsPerInch() {
  return g_pixelsPerInchOverride > 0 ? g_pixelsPerInchOverride : SystemPixelsPerInch();
}

void SetScreenPixelsPerInchForTesting(int pixelsPerInch) {
  g_pixelsPerInchOverride = pixelsPerInch;
}

std::string LoadStoredDescription(const std::string& name) {
  std::optional<std::string> text = FindProgramResource(name);
  if (!text) throw Exception("Resource " + name + " not found");
  return std::move(*text);
}

SystemColour DescribedColour(const std::string& name) {
  if (name == "clBtnFace") return SystemColour::BtnFace;
  if (name == "clBtnText") return SystemColour::BtnText;
  if (name == "clWindow") return SystemColour::Window;
  if (name == "clWindowText") return SystemColour::WindowText;
  throw Exception("Invalid property value: " + name);
}

TForm::TForm() : peer_(MakePeer(*this)) {}

TForm::~TForm() { controls_.clear(); }  // the controls go before the window

void TForm::ShowInState(WindowState state) { ShowFormWindow(*peer_, state); }

void TForm::Close() { CloseFormWindow(*peer_); }

void TForm::PublishHandler(const std::string& name, TNotifyEvent handler) {
  handlers_[name] = std::move(handler);
}

TButton* TForm::FindButton(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

void TForm::CreateFromDescription(const std::string& descriptionName) {
  Build(ReadStoredDescription(LoadStoredDescription(descriptionName)));
}

void TForm::Build(const FormDescription& description) {
  if (!description.colour.empty()) DescribedColour(description.colour);
  if (!description.fontColour.empty()) DescribedColour(description.fontColour);
  const int pixelsPerInch = ScreenPixelsPerInch();
  const bool scaled = pixelsPerInch != kDesignPixelsPerInch;
  const int fontHeight =
      scaled ? ScaleFontHeight(description.fontHeight, pixelsPerInch) : description.fontHeight;
  BuildWindow(*peer_, description, fontHeight);

  // Controls scale with the measured height of "0" when the screen is not the
  // design density and the height differs from the stored one.
  int measured = description.textHeight;
  if (scaled && description.textHeight > 0) measured = MeasureTextHeight(*peer_);

  std::vector<TButton*> buttons;
  for (const ControlDescription& control : description.controls) {
    if (control.className != "TButton") {
      throw Exception("Class " + control.className + " not found");
    }
    auto button = std::make_unique<TButton>();
    button->SetName(control.name);
    button->SetCaption(control.caption);
    button->SetBounds(measured == description.textHeight
                          ? control.bounds
                          : ScaleControlBounds(control.bounds, measured, description.textHeight));
    if (!control.onClick.empty()) {
      const auto found = handlers_.find(control.onClick);
      if (found == handlers_.end()) throw Exception("Handler " + control.onClick + " not found");
      button->OnClick = found->second;
    }
    AdoptControl(*peer_, *button);
    buttons.push_back(button.get());
    controls_.push_back(std::move(button));
  }

  std::vector<std::pair<int, TButton*>> order;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    order.emplace_back(description.controls[i].tabOrder, buttons[i]);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TButton*> inTabOrder;
  for (const auto& entry : order) inTabOrder.push_back(entry.second);
  SetTabOrder(*peer_, inTabOrder);
  std::vector<Rect> bounds;
  for (const TButton* button : buttons) bounds.push_back(button->Bounds());
  FinishLayout(*peer_, ControlsExtent(bounds));
}
