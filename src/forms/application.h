#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QSocketNotifier;
class TForm;

// The application object: one per program, alive from the start until the end.
// It holds the application title, reads the program path on demand, owns the
// windows created through it (the first is the main window), runs the event loop
// and shows the errors that leave event handlers.
class TApplication : public QObject {
  Q_OBJECT

 public:
  // Derives the title from the program's file name, makes it Qt's application
  // name and window class, and creates the QApplication unless one exists.
  TApplication();
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Nothing to do in this program; kept for the entry point's order of steps.
  void Initialize() {}

  // Creates a window of class T and stores it in reference; the first window so
  // created becomes the main window. If construction fails, reference is left
  // null and the error goes on to the caller.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    auto form = std::make_unique<T>();
    reference = form.get();
    T** slot = &reference;
    AdoptForm(std::move(form), [slot] { *slot = nullptr; });
  }

  // Applies the start request, shows the main window and runs the event loop
  // until the program is terminated.
  void Run();

  // Asks the loop to end; takes effect after the events already waiting. Open
  // modal boxes close.
  void Terminate();

  const std::string& Title() const { return title_; }
  std::string ExeName() const;
  TForm* MainForm() const { return mainForm_; }

  void SetIcon(const QIcon& icon);

  // The loop's error handling: shows the exception being handled. Call only from
  // inside a catch block.
  void HandleException(QObject* sender);

  // Where the start show command comes from (the system, unless a test says).
  void SetStartShowCommandSource(std::function<int()> source);

 private:
  void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clearReference);
  void DestroyForms();

  struct OwnedForm {
    std::unique_ptr<TForm> form;
    std::function<void()> clearReference;
  };

  std::unique_ptr<QApplication> ownQApplication_;
  std::string title_;
  std::vector<OwnedForm> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  QSocketNotifier* terminationNotifier_ = nullptr;
  std::function<int()> startShowCommand_;
};

// The program's application object, or null before it exists and after its end.
extern TApplication* Application;

// The application title: the application object's, or derived from the program
// path when there is none.
std::string ApplicationTitle();

// The title derived from the running program's file name.
std::string ProgramTitle();
