#pragma once

#include <memory>

#include "forms/button.h"
#include "forms/form.h"

class TIdHTTP;
namespace Ui {
class TFORM1;
}

// The main window: the buttons "Metoda 1" and "Metoda 2" and the HTTP client that
// the second one drives, all created from the stored description "TFORM1" and
// alive as long as the window.
class TForm1 : public TForm {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  std::unique_ptr<TIdHTTP> IdHTTP1;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

 private:
  std::unique_ptr<Ui::TFORM1> ui_;
};

extern TForm1* Form1;
