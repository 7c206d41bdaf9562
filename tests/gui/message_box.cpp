// The message box and the error box: contents, keys, clipboard, layout, modality.

#include <QAccessible>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "core/exception.h"
#include "forms/application.h"
#include "forms/boxes.h"
#include "forms/errors.h"
#include "forms/qt/boxes.h"
#include "forms/qt/text.h"
#include "modal_helpers.h"

namespace {

// Checks the message box and the error box, partly by building a box directly and measuring it
// without showing it, partly by opening it modally. In the modal tests a callback is registered
// first. The call that shows the box then blocks while the callback inspects it, stores what it
// saw in local variables and closes it, and the comparisons follow after the call returns. The
// clipboard and its writer are shared by the whole process, so tests that depend on them set them
// up themselves.
P1_DECLARE_EXCEPTION(EReadTimeoutForTest, Exception);

// Ends with its own line break, so what follows it starts on a new line.
const QString kDivider = QStringLiteral("---------------------------\r\n");

// Builds the expected clipboard text: divider, caption, divider, text, divider, button, divider.
// That makes seven lines for a one-line text. Three spaces follow "OK", and the last divider also
// ends with a line break.
QString SevenLines(const QString& caption, const QString& text) {
  return kDivider + caption + "\r\n" + kDivider + text + "\r\n" + kDivider + "OK   \r\n" + kDivider;
}

// Takes the place of the clipboard writer and reports failure without touching the clipboard.
bool FailingClipboard(const QString&) { return false; }

struct BoxSeen {
  QString title, text, clipboardBefore;
  bool wasMessageForm = false;
};

}  // namespace

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { application_ = std::make_unique<TApplication>(); }
  void cleanupTestCase() { application_.reset(); }
  // Runs after each test and data row. A box still open here would block the input of the next
  // one.
  void cleanup() { QVERIFY(QApplication::activeModalWidget() == nullptr); }

  void showsTextCaptionAndOneDefaultOkButton() {
    // The box is built but not shown, so no modal loop starts and no callback is needed.
    MessageForm box(Application->Title(), "Dziala");
    QCOMPARE(box.windowTitle(), AnsiToQString(Application->Title()));
    QCOMPARE(box.TextLabel()->Text(), QStringLiteral("Dziala"));
    const auto buttons = box.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("OK"));
    // Being the default button is what lets Enter press it.
    QVERIFY(buttons.first()->isDefault());
    QCOMPARE(box.minimumSize(), box.maximumSize());  // fixed size
    QVERIFY(!(box.windowFlags() & Qt::WindowMinMaxButtonsHint));
  }

  void captionIsTheApplicationTitle() {
    // The title is the test program's file name cut at its first dot with all
    // but the first character lower-cased.
    QCOMPARE(QString::fromStdString(Application->Title()), QStringLiteral("gui_message_box"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("gui_message_box"));
    QString title;
    WhenModalOpens([&](QWidget* box) {
      title = box->windowTitle();
      // Accepting the dialog ends its modal loop. Without it ShowMessageBox below would not
      // return.
      qobject_cast<QDialog*>(box)->accept();
    });
    ModalWatchdog watchdog;
    ShowMessageBox("Dziala");
    QCOMPARE(title, QStringLiteral("gui_message_box"));
  }

  void keysAndButtonsCloseIt_data() {
    // The numbers are the case labels of the switch in the test below, so the two lists must be
    // changed together.
    QTest::addColumn<int>("how");
    QTest::newRow("Enter") << 0;
    QTest::newRow("keypad Enter") << 1;
    QTest::newRow("Escape") << 2;
    QTest::newRow("OK clicked") << 3;
    QTest::newRow("close button") << 4;
    QTest::newRow("Space on OK") << 5;
  }
  void keysAndButtonsCloseIt() {
    QFETCH(int, how);
    bool closed = false;
    WhenModalOpens([how, &closed](QWidget* modal) {
      auto* box = qobject_cast<MessageForm*>(modal);
      // Keys go to the widget that has the focus inside the box, or to the box itself if none has.
      QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
      switch (how) {
        case 0:
          QTest::keyClick(focus, Qt::Key_Return);
          break;
        case 1:
          QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
          break;
        case 2:
          QTest::keyClick(focus, Qt::Key_Escape);
          break;
        case 3:
          QTest::mouseClick(box->OkButton(), Qt::LeftButton);
          break;
        case 4:
          box->close();
          break;
        case 5:
          QTest::keyClick(box->OkButton(), Qt::Key_Space);
          break;
      }
      // Recorded inside the callback, straight after the action. Once ShowMessageBox has returned
      // the box is gone anyway, and the check would prove nothing.
      closed = !box->isVisible();
    });
    ModalWatchdog watchdog;
    ShowMessageBox("Dziala");
    QVERIFY(closed);
  }

  void ctrlCCopiesSevenLinesAndKeepsTheBoxOpen() {
    // A known content makes it visible whether a key press wrote to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString afterShiftCtrlC, afterCtrlC;
    bool stillOpen = false;
    WhenModalOpens([&](QWidget* modal) {
      // Ctrl+Shift+C comes first, while the clipboard still holds "before". After a successful
      // Ctrl+C an unwanted copy would look the same as the wanted one.
      QTest::keyClick(modal->focusWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
      afterShiftCtrlC = QGuiApplication::clipboard()->text();
      QTest::keyClick(modal->focusWidget(), Qt::Key_C, Qt::ControlModifier);
      afterCtrlC = QGuiApplication::clipboard()->text();
      stillOpen = modal->isVisible();
      qobject_cast<QDialog*>(modal)->accept();
    });
    ModalWatchdog watchdog;
    ShowMessageBox("Dziala");
    QCOMPARE(afterShiftCtrlC, QStringLiteral("before"));
    QCOMPARE(afterCtrlC, SevenLines(QStringLiteral("gui_message_box"), QStringLiteral("Dziala")));
    QVERIFY(stillOpen);
  }

  // A screen reader finds an alert named by the caption, holding the text as it
  // reads (a label whose name and text it is) and the "OK" button; the title bar
  // carries no icon, though the program has one.
  void readersFindTheTextAndTheButton_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("plain") << QByteArray("Dziala") << QStringLiteral("Dziala");
    // A single ampersand is dropped and a pair becomes one, so "A&B && C" reads "AB & C".
    QTest::newRow("prefixes") << QByteArray("A&B && C") << QStringLiteral("AB & C");
    // The CR LF pair is read as one line feed, and the byte B3 becomes the character U+00B3.
    QTest::newRow("lines, code page")
        << QByteArray("HTTP/1.1 404\r\n\xB3") << QStringLiteral("HTTP/1.1 404\n\u00B3");
  }
  void readersFindTheTextAndTheButton() {
    QFETCH(QByteArray, text);
    QFETCH(QString, read);
    MessageForm box(Application->Title(), text.toStdString());
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->role(), QAccessible::AlertMessage);
    QCOMPARE(alert->text(QAccessible::Name), AnsiToQString(Application->Title()));
    QString label, labelText, button;
    for (int i = 0; i < alert->childCount(); ++i) {
      QAccessibleInterface* child = alert->child(i);
      if (child->role() == QAccessible::StaticText) {
        label = child->text(QAccessible::Name);
        QAccessibleTextInterface* textInterface = child->textInterface();
        QVERIFY(textInterface != nullptr);
        // Reads the whole range, from 0 to the character count, to compare it with the label's
        // name.
        labelText = textInterface->text(0, textInterface->characterCount());
      } else if (child->role() == QAccessible::PushButton) {
        button = child->text(QAccessible::Name);
      }
    }
    QCOMPARE(label, read);
    QCOMPARE(labelText, read);
    QCOMPARE(button, QStringLiteral("OK"));

    // Makes the next check meaningful: a Qt window without an icon of its own falls back to the
    // program's, so the box has to override it with an empty one.
    QVERIFY(!QApplication::windowIcon().isNull());
    for (int size : {16, 32, 48}) QVERIFY(box.windowIcon().pixmap(size).isNull());
  }

  void ampersandIsAPrefixOnScreenButKeptOnTheClipboard() {
    MessageForm prefixed(Application->Title(), "A&B");
    MessageForm plain(Application->Title(), "AB");
    MessageForm doubled(Application->Title(), "A&&B");
    const QFontMetrics metrics(MessageForm::MessageFont());
    // A single ampersand takes up no width, so "A&B" is as wide as "AB".
    QCOMPARE(prefixed.TextLabel()->width(), plain.TextLabel()->width());
    // The doubled ampersand is drawn as one, so "A&&B" is as wide as the literal string "A&B".
    QCOMPARE(doubled.TextLabel()->width(), metrics.horizontalAdvance(QStringLiteral("A&B")));
    // The clipboard gets the text as it was passed in, with its ampersands neither removed nor
    // merged.
    QVERIFY(prefixed.ClipboardContent().find("\r\nA&B\r\n") != std::string::npos);
    QVERIFY(doubled.ClipboardContent().find("\r\nA&&B\r\n") != std::string::npos);
  }

  void textEndsAtItsFirstZeroByte() {
    QString shown, clip;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<MessageForm*>(modal);
      shown = box->TextLabel()->Text();
      clip = AnsiToQString(box->ClipboardContent());
      box->accept();
    });
    ModalWatchdog watchdog;
    // The length of 7 is given explicitly, because a std::string made from the literal alone would
    // stop at the zero byte and the box would never receive the rest.
    ShowMessageBox(std::string("Dzi\0ala", 7));
    QCOMPARE(shown, QStringLiteral("Dzi"));
    // The clipboard text is cut at the same place as the label, so the bytes after the zero appear
    // in neither.
    QCOMPARE(clip, SevenLines(AnsiToQString(Application->Title()), QStringLiteral("Dzi")));
  }

  void bytesAreWindows1252() {
    // The literal is split after B3 because a hex escape takes in all hex digits that follow, and
    // "ad" would become part of it. In Windows-1252 B3 is a superscript three and 80 the euro
    // sign.
    MessageForm box(Application->Title(),
                    "Zak\xB3"
                    "ad \x80");
    QCOMPARE(box.TextLabel()->Text(), QString::fromUtf8("Zak\u00B3ad \u20AC"));
  }

  void longTextWrapsWithinHalfTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The loop adds 11 bytes at a time and stops at 182 copies, which is 2002 bytes, enough to
    // need several lines.
    std::string text;
    while (text.size() < 2000) text += "Nie dziala ";
    MessageForm box(Application->Title(), text);
    const MessageBoxSpacing& s = box.Spacing();
    // The text may take up to half the screen, and the margins on both sides come on top. On a
    // screen 1920 pixels wide that is 960 plus two margins.
    QVERIFY(box.width() <= screen.width() / 2 + 2 * s.hMargin);
    QVERIFY(box.TextLabel()->height() >= 3 * s.lineHeight);
    // A lower bound as well, so that wrapping into a needlessly narrow column fails.
    QVERIFY(box.TextLabel()->width() > screen.width() / 4);
    // The button sits under the text, centred.
    QCOMPARE(box.OkButton()->y(), s.vMargin + box.TextLabel()->height() + s.gap);
    QCOMPARE(box.OkButton()->x(), (box.width() - box.OkButton()->width()) / 2);
    // A single word wider than that is not broken.
    const std::string word(1000, 'W');
    // With no space to break at, the 1000 letters stay on one line and the box grows past the
    // limit that held for the wrapped text.
    MessageForm wide(Application->Title(), word);
    QVERIFY(wide.width() > screen.width() / 2 + 2 * s.hMargin);
    QCOMPARE(wide.TextLabel()->height(), s.lineHeight);
  }

  void lineBreaksAndTabsInTheText() {
    MessageForm one(Application->Title(), "x");
    // CR LF and a lone LF each count as one break. Were CR LF taken as two, the label would be
    // four lines high instead of three.
    MessageForm three(Application->Title(), "x\r\ny\nz");
    QCOMPARE(three.TextLabel()->height(), 3 * one.TextLabel()->height());
    MessageForm tabbed(Application->Title(), "a\tb");
    MessageForm spaced(Application->Title(), "a b");
    // A tab must advance further than a single space, so it is expanded and not replaced by a
    // blank.
    QVERIFY(tabbed.TextLabel()->width() > spaced.TextLabel()->width());
  }

  void centredOnThePrimaryScreen_data() {
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("message box") << false;
    QTest::newRow("error box") << true;
  }
  void centredOnThePrimaryScreen() {
    QFETCH(bool, errorBox);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect frame;
    bool centred = false;
    WhenModalOpens([&](QWidget* box) {
      // The whole box, frame included, is centred; a window manager may put the
      // frame round the box only after it is shown.
      centred = QTest::qWaitFor(
          [&] {
            // Measured anew on each poll and kept outside the callback, so a failure prints the
            // last frame seen. The halves are whole pixels: a frame 200 by 100 on a screen 800 by
            // 600 belongs 300 to the right and 250 down.
            frame = box->frameGeometry();
            return frame.topLeft() ==
                   screen.topLeft() + QPoint((screen.width() - frame.width()) / 2,
                                             (screen.height() - frame.height()) / 2);
          },
          3000);
      qobject_cast<QDialog*>(box)->accept();
    });
    ModalWatchdog watchdog;
    if (errorBox) {
      ShowErrorBox("Read Timeout");
    } else {
      ShowMessageBox("Dziala");
    }
    QVERIFY2(centred, qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                     .arg(frame.x())
                                     .arg(frame.y())
                                     .arg(frame.width())
                                     .arg(frame.height())));
  }

  void modalAndGivesTheActivationBack() {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Other"), &window);
    button->setGeometry(10, 10, 80, 25);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.setGeometry(50, 50, 200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    bool blocked = false;
    WhenModalOpens([&](QWidget* box) {
      // The button spans 10 to 90 across and 10 to 35 down, so the point 50, 22 is its middle.
      QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 22));
      // Both parts matter: the box is still the active modal widget, and the click did not reach
      // the window behind it.
      blocked = QApplication::activeModalWidget() == box && clicks == 0;
      qobject_cast<QDialog*>(box)->accept();
    });
    ModalWatchdog watchdog;
    ShowMessageBox("Dziala");
    QVERIFY(blocked);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window, 3000);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 22));
    // The same click at the same point now counts. This shows that it was the box that stopped the
    // earlier one, not a missed button.
    QCOMPARE(clicks, 1);
  }

  void clipboardThatCannotBeOpenedShowsTheErrorBox() {
    // The writer is global, so the old one is kept to be put back.
    const ClipboardWriter previous = SetClipboardWriter(FailingClipboard);
    QString errorTitle, errorText;
    bool messageBoxStillOpen = false;
    WhenModalOpens([&](QWidget* messageBox) {
      // The second callback is registered from inside the first and before the key press, because
      // Ctrl+C opens the error box and keyClick returns only after that box has closed.
      WhenModalOpens(
          [&, messageBox](QWidget* errorBox) {
            auto* box = qobject_cast<QMessageBox*>(errorBox);
            errorTitle = box->windowTitle();
            errorText = box->text();
            box->accept();
          },
          messageBox);
      QTest::keyClick(messageBox->focusWidget(), Qt::Key_C, Qt::ControlModifier);
      // Checked after the error box is gone: the message box must still be visible and be the
      // modal one again.
      messageBoxStillOpen =
          messageBox->isVisible() && QApplication::activeModalWidget() == messageBox;
      qobject_cast<QDialog*>(messageBox)->accept();
    });
    ModalWatchdog watchdog;
    ShowMessageBox("Dziala");
    // Restored before the comparisons, since a failing QCOMPARE leaves the test at once and would
    // leave the failing writer in place.
    SetClipboardWriter(previous);
    QCOMPARE(errorTitle, QStringLiteral("gui_message_box"));
    QCOMPARE(errorText, QStringLiteral("Cannot open clipboard."));
    QVERIFY(messageBoxStillOpen);
  }

  // The error box.

  void errorBoxShowsTheErrorText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a letter and, as the question row shows, also after a question
    // mark. A text ending in a full stop or a closing bracket stays as it is, and an empty one
    // stays empty.
    QTest::newRow("letter") << "Read Timeout"
                            << "Read Timeout.";
    QTest::newRow("full stop") << "Connection Closed Gracefully."
                               << "Connection Closed Gracefully.";
    QTest::newRow("bracket") << "Error (10061)"
                             << "Error (10061)";
    QTest::newRow("question") << "Why?"
                              << "Why?.";
    QTest::newRow("empty") << ""
                           << "";
  }
  void errorBoxShowsTheErrorText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QString title, text, clip;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool closedByEscape = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->buttons().size();
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_C,
                      Qt::ControlModifier);
      // Read while the box is still open, so the text comes from the Ctrl+C press and not from
      // closing the box.
      clip = QGuiApplication::clipboard()->text();
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
      closedByEscape = !box->isVisible();
    });
    ModalWatchdog watchdog;
    ShowErrorBox(message.toStdString());
    QVERIFY(closedByEscape);
    QCOMPARE(title, QStringLiteral("gui_message_box"));
    QCOMPARE(text, shown);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    // The copy holds the text as shown, added full stop included, in the same layout as the
    // message box. For the empty row the text line is blank.
    QCOMPARE(clip, SevenLines(title, shown));
  }

  void escapingErrorsAreShownAndFocusComesBack() {
    QWidget window;
    auto* first = new QPushButton(QStringLiteral("1"), &window);
    auto* second = new QPushButton(QStringLiteral("2"), &window);
    first->setGeometry(0, 0, 50, 25);
    second->setGeometry(60, 0, 50, 25);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus goes to the second button so that a return to the first in tab order would be noticed.
    second->setFocus();

    struct Case {
      std::function<void()> thrower;
      QString title;
      // Only the beginning is compared, because the message for the thrown int goes on after "at "
      // with a part the test does not fix.
      QString textStart;
    } const cases[] = {
        {[] { throw EReadTimeoutForTest("Read Timeout"); }, "gui_message_box", "Read Timeout."},
        {[] { throw std::runtime_error("boom"); }, "gui_message_box", "boom."},
        {[] { throw 42; }, "Application Error", "Exception int in module gui_message_box at "},
    };
    // Covers three kinds of exception: the program's own, a standard one, and an int that has no
    // message. The first two show their message under the program's title, the last names its type
    // under a different title.
    for (const auto& c : cases) {
      QString title, text;
      WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        title = box->windowTitle();
        text = box->text();
        box->accept();
      });
      ModalWatchdog watchdog;
      // Runs the thrower as an event handler would run. The exception must be caught inside, or it
      // would leave the loop and fail the test.
      DispatchEvent(c.thrower);
      QCOMPARE(title, c.title);
      QVERIFY2(text.startsWith(c.textStart), qPrintable(text));
      // Waits for the focus to come back after each box, so the next case starts from the same
      // state.
      QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), second, 3000);
    }
  }

 private:
  // A pointer, so that initTestCase() and cleanupTestCase() decide how long the application object
  // lives.
  std::unique_ptr<TApplication> application_;
};

QTEST_MAIN(MessageBoxTest)
#include "message_box.moc"
