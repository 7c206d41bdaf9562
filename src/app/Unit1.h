#pragma once

#include <memory>

#include "forms/button.h"
#include "forms/form.h"

class Method2Client;

// The main window: the buttons "Metoda 1" and "Metoda 2" and the HTTP client that
// the second one drives, all created from the stored description "TFORM1"
// (Unit1.ui) and alive as long as the window.
class TForm1 : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  std::unique_ptr<Method2Client> IdHTTP1;  // the HTTP client and the test run on it

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
};

extern TForm1* Form1;
