// The main window built from its stored description: place, size, caption, font,
// buttons, keyboard, scrolling, screen density, start state and error display.

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "Unit1.h"
#include "core/exception.h"
#include "forms/application.h"
#include "forms/qt/button.h"
#include "forms/qt/form.h"
#include "forms/rules/layout.h"
#include "modal_helpers.h"

namespace {

// Drives the main window through Qt's test framework and checks what a user would meet: place,
// buttons, focus, scaling, the error box and accessibility. One application object serves the
// whole run, while each test builds its own window or button on the stack, so widget state does
// not pass between tests. Keyboard tests activate the window first, because simulated keys go to
// whichever widget holds the focus. A modal box blocks the call that opens it, so its checks are
// registered beforehand and run while it is up.
P1_DECLARE_EXCEPTION(EReadTimeoutForTest, Exception);

// The Qt widgets of a window and of a button.
QWidget* W(const TForm& form) { return QtWidget(form); }
// Takes a pointer because the form holds its buttons as pointers. It is dereferenced at once, so
// null is not allowed.
QPushButton* W(const TButton* button) { return QtWidget(*button); }

QRect Q(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The window with its click handlers replaced by counters, so no test needs the
// network.
struct CountingWindow {
  TForm1 form;
  int clicks1 = 0;
  int clicks2 = 0;
  // The handlers capture this, so the object must stay where it was built: in a copied or moved
  // one they would still count into the old address.
  CountingWindow() {
    form.Button1->OnClick = [this](TObject* sender) {
      // A click counts only if the handler receives the button itself as sender, so a wrong sender
      // shows up as a missing click.
      if (sender == form.Button1) ++clicks1;
    };
    form.Button2->OnClick = [this](TObject* sender) {
      if (sender == form.Button2) ++clicks2;
    };
  }
  // Returns false if the window does not become active in time. Without an active window
  // QApplication::focusWidget() is null and the key presses have no target.
  bool ShowAndActivate() {
    W(form)->show();
    W(form)->activateWindow();
    return QTest::qWaitForWindowActive(W(form));
  }
};

// Looks up the focus widget anew on each call, so a key sent after Tab reaches the newly focused
// button. Some widget must have the focus. The key is a plain int because the data tables store it
// that way.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { application_ = std::make_unique<TApplication>(); }
  // Ends the application object explicitly, while the QApplication made by QTEST_MAIN still
  // exists.
  void cleanupTestCase() { application_.reset(); }
  void cleanup() {
    // Qt calls cleanup() after each test and each data row, failed ones included, so a density set
    // by one row cannot reach the next window.
    SetScreenPixelsPerInchForTesting(0);
    // A modal box left open would block the input of the tests that follow.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void opensAtItsStoredPlaceAndSize() {
    TForm1 form;
    QCOMPARE(W(form)->objectName(), QStringLiteral("Form1"));
    QCOMPARE(W(form)->windowTitle(), QStringLiteral("Form1"));
    W(form)->show();
    QVERIFY(QTest::qWaitForWindowExposed(W(form)));
    // Outer size, frame included; the offscreen platform draws a thin frame.
    QTRY_COMPARE_WITH_TIMEOUT(W(form)->frameGeometry(), QRect(192, 114, 312, 215), 3000);
    QVERIFY(W(form)->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(W(form)->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(W(form)->windowFlags() & Qt::WindowCloseButtonHint);
    // A fixed-size window would have equal minimum and maximum sizes. Qt's default maximum is
    // 16777215, far above the 10000 asked for here.
    QVERIFY(W(form)->minimumSize().width() <= 1 &&
            W(form)->maximumSize().width() >= 10000);  // sizeable
  }

  void buttonsAsStored() {
    TForm1 form;
    QCOMPARE(W(form.Button1)->objectName(), QStringLiteral("Button1"));
    QCOMPARE(W(form.Button1)->text(), QStringLiteral("Metoda 1"));
    QCOMPARE(W(form.Button2)->text(), QStringLiteral("Metoda 2"));
    // The buttons are children of the client area, so the rectangles below are relative to it and
    // not to the window's outer corner.
    QCOMPARE(W(form.Button1)->parentWidget(), QtClientArea(form));
    QCOMPARE(W(form.Button1)->geometry(), QRect(16, 8, 75, 25));
    QCOMPARE(W(form.Button2)->geometry(), QRect(104, 8, 75, 25));
    // Only checks that handlers are attached. They are not called here, as the stored ones are not
    // the counters.
    QVERIFY(form.Button1->OnClick);
    QVERIFY(form.Button2->OnClick);
    QVERIFY(form.IdHTTP1 != nullptr);
    // The window's font: the nearest face to "MS Sans Serif", 11 pixels.
    QCOMPARE(W(form.Button1)->font().pixelSize(), 11);
    // QFontInfo reports the face Qt really resolved, where QFont would repeat the requested name.
    // The result therefore depends on DejaVu Sans being installed.
    QCOMPARE(QFontInfo(W(form.Button1)->font()).family(), QStringLiteral("DejaVu Sans"));
    // The background takes the palette's button colour instead of its usual window colour, while
    // the text keeps the window text colour.
    QCOMPARE(W(form)->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));
    QCOMPARE(W(form)->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::WindowText));
  }

  void captionAmpersandIsNoAccelerator() {
    TButton button;
    // The caption keeps the single ampersand and only the Qt text doubles it. Passed on unchanged,
    // "&Save" would show as "Save" and claim Alt+S.
    button.SetCaption("&Save");
    QCOMPARE(button.Caption(), std::string("&Save"));
    QCOMPARE(W(&button)->text(), QStringLiteral("&&Save"));
    QVERIFY(W(&button)->shortcut().isEmpty());
  }

  void enterClicksTheFocusedButton() {
    CountingWindow w;
    QVERIFY(w.ShowAndActivate());
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button1));  // first in tab order
    Press(Qt::Key_Return);
    QCOMPARE(w.clicks1, 1);
    Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button2));
    Press(Qt::Key_Return);
    QCOMPARE(w.clicks2, 1);
    // The keypad key arrives as Key_Enter, not Key_Return, so it needs its own check. From here
    // clicks2 goes from 1 to 2, then to 3 with Space, while clicks1 stays at 1.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w.clicks2, 2);
    Press(Qt::Key_Space);
    QCOMPARE(w.clicks2, 3);
    QCOMPARE(w.clicks1, 1);
  }

  void tabAndArrowsMoveTheFocus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    // Qt reports Shift+Tab as the separate key Key_Backtab, with the Shift modifier still set.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier);
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier);
    QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier);
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier);
  }
  void tabAndArrowsMoveTheFocus() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    CountingWindow w;
    QVERIFY(w.ShowAndActivate());
    W(w.form.Button1)->setFocus();
    // With two buttons, forward and back both lead to the other one.
    Press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button2));
    Press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button1));  // and round again
    // Moving the focus must not press a button on the way.
    QCOMPARE(w.clicks1 + w.clicks2, 0);
  }

  void escapeDoesNothing() {
    CountingWindow w;
    QVERIFY(w.ShowAndActivate());
    Press(Qt::Key_Escape);
    // Escape closes a QDialog by default, so this would fail if the window behaved like one.
    QVERIFY(W(w.form)->isVisible());
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button1));
    QCOMPARE(w.clicks1 + w.clicks2, 0);
  }

  void minimiseAndRestoreKeepTheFocus() {
    CountingWindow w;
    QVERIFY(w.ShowAndActivate());
    // Moves to the second button on purpose: if restoring merely focused the first in tab order, a
    // test with Button1 would not notice.
    Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button2));
    W(w.form)->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(W(w.form)->isMinimized(), 3000);
    W(w.form)->showNormal();
    W(w.form)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W(w.form)));
    QCOMPARE(QApplication::focusWidget(), W(w.form.Button2));
  }

  void scrollBarsWhenSmallerThanTheButtons() {
    TForm1 form;
    W(form)->show();
    QVERIFY(QTest::qWaitForWindowExposed(W(form)));
    auto* scroll = W(form)->findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    // Smaller than the buttons both ways: Button2 ends at 104 + 75 = 179 across and 8 + 25 = 33
    // down, so both scroll bars are needed.
    W(form)->resize(120, 20);
    QTRY_VERIFY_WITH_TIMEOUT(scroll->horizontalScrollBar()->isVisible(), 3000);
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // The bar's maximum plus the visible width is the scrollable width, which must end exactly at
    // Button2's right edge. With a viewport 100 pixels wide the maximum would be 79.
    QCOMPARE(scroll->horizontalScrollBar()->maximum() + scroll->viewport()->width(), 179);
  }

  void denserScreenScalesFontAndButtonsNotTheWindow_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixelSize");
    // The size grows with the density and is rounded to the nearest pixel: 11 * 120 / 96 = 13.75
    // gives 14, and 11 * 144 / 96 = 16.5 gives 17.
    QTest::newRow("96") << 96 << 11;
    QTest::newRow("120") << 120 << 14;
    QTest::newRow("144") << 144 << 17;
  }
  void denserScreenScalesFontAndButtonsNotTheWindow() {
    QFETCH(int, dpi);
    QFETCH(int, pixelSize);
    // Set before the window is built, because font and button bounds are compared straight after
    // construction.
    SetScreenPixelsPerInchForTesting(dpi);
    TForm1 form;
    QCOMPARE(W(form)->font().pixelSize(), pixelSize);
    const int measured = QFontMetrics(W(form)->font()).height();
    // The buttons scale by font height over 13. At 96 the ratio is 13 / 13, leaving them as
    // stored. A measured height of 17 would make a width of 75 about 98.
    const int scale = dpi == 96 ? 13 : measured;
    QCOMPARE(W(form.Button1)->geometry(), Q(ScaleControlBounds(Rect{16, 8, 75, 25}, scale, 13)));
    QCOMPARE(W(form.Button2)->geometry(), Q(ScaleControlBounds(Rect{104, 8, 75, 25}, scale, 13)));
    if (dpi > 96) QVERIFY(W(form.Button2)->width() > 75);
    W(form)->show();
    QVERIFY(QTest::qWaitForWindowExposed(W(form)));
    QTRY_COMPARE_WITH_TIMEOUT(W(form)->frameGeometry(), QRect(192, 114, 312, 215), 3000);
  }

  void startRequestSetsTheFirstState() {
    TForm1 maximised;
    maximised.ShowInState(WindowState::Maximised);
    // The window system may report the new state a little after the call, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(W(maximised)->isMaximized(), 3000);
    TForm1 minimised;
    minimised.ShowInState(WindowState::Minimised);
    QTRY_VERIFY_WITH_TIMEOUT(W(minimised)->isMinimized(), 3000);
    TForm1 normal;
    normal.ShowInState(WindowState::Normal);
    QVERIFY(!W(normal)->isMaximized() && !W(normal)->isMinimized() && W(normal)->isVisible());
  }

  void errorFromAHandlerIsShownAndBothButtonsWorkAgain() {
    CountingWindow w;
    w.form.Button2->OnClick = [](TObject*) { throw EReadTimeoutForTest("Read Timeout"); };
    QVERIFY(w.ShowAndActivate());
    // The clicks below go to the native window, which leaves Qt to find the button under the
    // point, so the centres are needed in window coordinates.
    const QPoint centre2 = W(w.form.Button2)->mapTo(W(w.form), W(w.form.Button2)->rect().center());
    const QPoint centre1 = W(w.form.Button1)->mapTo(W(w.form), W(w.form.Button1)->rect().center());

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Must be registered before the click: the handler's exception opens the box during the click,
    // which returns only once the box is closed.
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      // Falls back to the box itself when none of its children has the focus.
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    ModalWatchdog watchdog;
    QTest::mouseClick(W(w.form)->windowHandle(), Qt::LeftButton, {}, centre2);
    QCOMPARE(title, QString::fromStdString(Application->Title()));
    QCOMPARE(text, QStringLiteral("Read Timeout."));
    QCOMPARE(icon, QMessageBox::Critical);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), W(w.form), 3000);

    // Both buttons work again, the failing one included.
    w.form.Button2->OnClick = [&w](TObject*) { ++w.clicks2; };
    QTest::mouseClick(W(w.form)->windowHandle(), Qt::LeftButton, {}, centre1);
    QTest::mouseClick(W(w.form)->windowHandle(), Qt::LeftButton, {}, centre2);
    QCOMPARE(w.clicks1, 1);
    QCOMPARE(w.clicks2, 1);
  }

  // A screen reader finds Form1 as a window named by its caption, and its two
  // buttons, which it can press.
  void readersFindTheWindowAndPressItsButtons() {
    CountingWindow w;
    QVERIFY(w.ShowAndActivate());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(W(w.form));
    QVERIFY(window != nullptr);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Form1"));
    for (const char* caption : {"Metoda 1", "Metoda 2"}) {
      QAccessibleInterface* button = nullptr;
      // Walks the accessibility tree breadth first, since the buttons may lie several levels below
      // the window. Nodes are taken from the front and their children added at the end, until a
      // push button with the caption turns up.
      QList<QAccessibleInterface*> pending{window};
      while (!pending.isEmpty() && button == nullptr) {
        QAccessibleInterface* node = pending.takeFirst();
        if (node->role() == QAccessible::PushButton &&
            node->text(QAccessible::Name) == QLatin1String(caption)) {
          button = node;
        }
        for (int i = 0; i < node->childCount(); ++i) pending.append(node->child(i));
      }
      QVERIFY2(button != nullptr, caption);
      button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // The press is an animated click: it lands a moment later.
    QTRY_COMPARE(w.clicks1, 1);
    QTRY_COMPARE(w.clicks2, 1);
  }

  // The application object gives the program its icon, the picture MAINICON.
  void programIcon() {
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    TForm1 form;
    // Equal cache keys mean the same icon, not just a similar picture.
    QCOMPARE(W(form)->windowIcon().cacheKey(), icon.cacheKey());
  }

 private:
  // Held by pointer so that it can be created and destroyed at set points of the run instead of
  // with the test object.
  std::unique_ptr<TApplication> application_;
};

// Supplies main() with a QApplication and runs the private slots. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MainWindowTest)
#include "main_window.moc"
