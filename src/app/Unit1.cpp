#include "Unit1.h"

#include "connectivity/client_settings.h"
#include "connectivity/method1.h"
#include "connectivity/method2.h"
#include "forms/application.h"
#include "forms/message_box.h"
#include "http/id_http.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  PublishHandler("Button1Click", [this](TObject* Sender) { Button1Click(Sender); });
  PublishHandler("Button2Click", [this](TObject* Sender) { Button2Click(Sender); });
  CreateFromDescription("TFORM1");
  Button1 = FindButton("Button1");
  Button2 = FindButton("Button2");
  IdHTTP1 = std::make_unique<TIdHTTP>();
  ApplyIdHTTP1Settings(*IdHTTP1);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click(TObject*) { ShowMessageBox(RunMethod1(Application->ExeName())); }

void TForm1::Button2Click(TObject*) { ShowMessageBox(RunMethod2(*IdHTTP1)); }
