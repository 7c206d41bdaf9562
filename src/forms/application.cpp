#include "forms/application.h"

#include "core/system.h"
#include "forms/backend.h"
#include "forms/title.h"

TApplication* Application = nullptr;

TApplication::TApplication() : peer_(MakePeer(*this)), startShowCommand_(StartShowCommand) {
  Application = this;
}

TApplication::~TApplication() {
  EndNow();
  CloseToolkit(*peer_);
  if (Application == this) Application = nullptr;
  peer_.reset();  // the toolkit ends last
}

void TApplication::EndNow() {
  // The end: hide what is still shown, destroy the windows (newest first).
  std::vector<TForm*> shown;
  for (const OwnedForm& owned : forms_) shown.push_back(owned.form.get());
  HideForEnd(*peer_, shown);
  DestroyForms();
}

void TApplication::Run() {
  if (mainForm_ == nullptr || terminated_) return;
  const WindowState state = StartWindowState(startShowCommand_());
  mainForm_->ShowInState(state);
  RunEventLoop(*peer_);
  terminated_ = true;
}

void TApplication::Terminate() { PostLoopEnd(*peer_); }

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
