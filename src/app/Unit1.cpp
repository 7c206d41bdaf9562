#include "Unit1.h"

#include "connectivity/client_settings.h"
#include "connectivity/method1.h"
#include "connectivity/method2.h"
#include "forms/application.h"
#include "forms/message_box.h"
#include "http/id_http.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent), ui_(std::make_unique<Ui::TFORM1>()) {
  PublishHandler("Button1Click", [this](TObject* Sender) { Button1Click(Sender); });
  PublishHandler("Button2Click", [this](TObject* Sender) { Button2Click(Sender); });
  ui_->setupUi(this);
  Button1 = ui_->Button1;
  Button2 = ui_->Button2;
  IdHTTP1 = std::make_unique<TIdHTTP>();
  ApplyIdHTTP1Settings(*IdHTTP1);
  ApplyStoredDescription();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click(TObject*) { ShowMessageBox(RunMethod1(Application->ExeName())); }

void TForm1::Button2Click(TObject*) { ShowMessageBox(RunMethod2(*IdHTTP1)); }
