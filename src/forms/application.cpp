#include "forms/application.h"

#include "forms/application_title.h"
#include "forms/platform.h"

TApplication* Application = nullptr;

const std::string& TApplication::Title() const { return ApplicationTitle(); }

std::string TApplication::ExeName() const { return ReadProgramPath(); }

void TApplication::AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
  if (mainForm_ == nullptr) {
    mainForm_ = form.get();
    // Closing the main window, by any means, ends the program.
    mainForm_->OnClose = [this] { Terminate(); };
  }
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

void TApplication::SetStartShowCommandSource(std::function<int()> source) {
  startShowCommand_ = std::move(source);
}
