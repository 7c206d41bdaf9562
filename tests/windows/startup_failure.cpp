// The entry point's steps with a main window that cannot be built: the program
// shows the "Application Error" box and ends with exit status 1 (driven by
// tests/windows/e2e.sh).

#include <memory>

#include "core/exception.h"
#include "core/system.h"
#include "forms/application.h"
#include "forms/errors.h"

namespace {

P1_DECLARE_EXCEPTION(EBrokenForm, Exception);

class BrokenForm : public TForm {
 public:
  BrokenForm() { throw EBrokenForm("The window could not be built"); }
};

}  // namespace

int main() {
  SuppressSystemFailureBoxes();
  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>();
    BrokenForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
  } catch (...) {
    ReportStartupFailure();
    return 1;
  }
  return 0;
}
