#include "Unit1.h"

#include "connectivity/method1.h"
#include "connectivity/method2.h"
#include "forms/application.h"
#include "forms/boxes.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  PublishHandler("Button1Click", [this](TObject* Sender) { Button1Click(Sender); });
  PublishHandler("Button2Click", [this](TObject* Sender) { Button2Click(Sender); });
  CreateFromDescription("TFORM1");
  Button1 = FindButton("Button1");
  Button2 = FindButton("Button2");
  IdHTTP1 = std::make_unique<Method2Client>();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click(TObject*) { ShowMessageBox(RunMethod1(Method1Destination())); }

void TForm1::Button2Click(TObject*) { ShowMessageBox(IdHTTP1->Run()); }
