#include <cstdio>
#include <memory>

#include "Unit1.h"
#include "core/system.h"
#include "forms/application.h"
#include "forms/errors.h"
#include "urldownload/download_child.h"

// The connection tester: one window with the buttons "Metoda 1" and "Metoda 2".
// Exit status 0 after a normal end, 1 when start-up fails.
int main() {
  // A start of the program as a download's child runs that download and ends here.
  urldownload::RunDownloadChildIfAsked();
  SuppressSystemFailureBoxes();

  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    try {
      ReportStartupFailure();
    } catch (...) {
      std::fputs("Start-up failed, and the failure could not be shown.\n", stderr);
    }
    return 1;
  }
  application.reset();
  return 0;
}
