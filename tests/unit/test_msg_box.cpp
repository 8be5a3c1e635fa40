/*
 * Checks message boxes on two levels: tests of answers call MsgBox() or MsgBoxWithChoice() and let
 * the box run, while tests of layout fill a MessageBoxDialog with SetMessage(), show it and
 * measure it. The first kind blocks until the box ends, so a test hands its action to
 * WhenBoxShows() before the call. That action runs from a timer inside the box's event loop,
 * stores what it sees in the test's local variables and ends the box, and the comparisons follow
 * once the call has returned. Buttons are found by object name, which is their decimal id.
 */
#include "skin/message_box_dialog.h"
#include "skin/msg_box.h"
#include "skin/msg_box_seam.h"

#include "skin_fixture.h"
#include "test_environment.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Acts on the next message box as soon as it is up, from inside its event loop.
void WhenBoxShows(const std::function<void(MessageBoxDialog&)>& act) {
    // The timer outlives this call, so it belongs to the application and keeps its own copy of
    // act. What act captures by reference still lives in the test, so the box has to show before
    // the test returns.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<MessageBoxDialog*>(window);
            if (box && box->isVisible()) {
                // Stopped before act runs, because act may process events, and another timeout
                // would then act on the same box twice. The timer is deleted later, since this
                // code is still running inside its signal.
                timer->stop();
                timer->deleteLater();
                act(*box);
                return;
            }
        }
    });
    timer->start();
}

// Object names of the shown buttons, left to right.
QStringList VisibleButtons(const MessageBoxDialog& box) {
    // The dialog holds the buttons of all sets and hides those it does not need, so the hidden
    // ones are dropped first. findChildren() knows nothing of screen order, hence the sort by x().
    QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    buttons.removeIf([](const QPushButton* button) { return !button->isVisible(); });
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (const QPushButton* button : buttons)
        names.append(button->objectName());
    return names;
}

// Finds hidden buttons too, and gives null for an unknown name, so Click() tests for both.
QPushButton* ButtonOf(const MessageBoxDialog& box, const QString& id) {
    return box.findChild<QPushButton*>(id);
}

// Clicks a shown button; without one it ends the box, so a failing test cannot hang.
void Click(MessageBoxDialog& box, const QString& id) {
    // The 0 used to end the box is none of the results 1 to 7 that the tests expect, so the
    // comparison after the call fails.
    if (QPushButton* button = ButtonOf(box, id); button && button->isVisible())
        QTest::mouseClick(button, Qt::LeftButton);
    else
        box.done(0);
}

} // namespace

class TestMsgBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void results_data();
    void results();
    void escapeDoesNothing();
    void closeCommand_data();
    void closeCommand();
    void captionFromActiveWindow_data();
    void captionFromActiveWindow();
    void fromWorkerThread_data();
    void fromWorkerThread();
    void queuedAnswerShowsNothing();
    void choice_data();
    void choice();
    void textPlacement_data();
    void textPlacement();
    void widthFromFirstCharacters_data();
    void widthFromFirstCharacters();
    void buttonRow_data();
    void buttonRow();
    void noButtonSetKeepsTemplate();
    void noCloseButton();
};

void TestMsgBox::init() {
    // A queued answer left behind would keep the next box from showing, and the action waiting for
    // that box would never run.
    MsgBoxSeam::Reset();
}

void TestMsgBox::cleanup() {
    MsgBoxSeam::Reset();
}

void TestMsgBox::results_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    // Sets share buttons: 1009 is Cancel in three of them and 1062 is Retry in two, each with the
    // same result wherever it appears.
    const QStringList ok{u"1066"_s};
    const QStringList okCancel{u"1066"_s, u"1009"_s};
    const QStringList abortRetryIgnore{u"1061"_s, u"1062"_s, u"1063"_s};
    const QStringList yesNoCancel{u"1064"_s, u"1065"_s, u"1009"_s};
    const QStringList yesNo{u"1064"_s, u"1065"_s};
    const QStringList retryCancel{u"1062"_s, u"1009"_s};
    // The flags 0 to 5 choose the button set, and the last column is the number that MsgBox()
    // returns for the button.
    QTest::newRow("OK") << 0u << ok << u"1066"_s << 1;
    QTest::newRow("OK of OK-Cancel") << 1u << okCancel << u"1066"_s << 1;
    QTest::newRow("Cancel of OK-Cancel") << 1u << okCancel << u"1009"_s << 2;
    QTest::newRow("Abort") << 2u << abortRetryIgnore << u"1061"_s << 3;
    QTest::newRow("Retry") << 2u << abortRetryIgnore << u"1062"_s << 4;
    QTest::newRow("Ignore") << 2u << abortRetryIgnore << u"1063"_s << 5;
    QTest::newRow("Yes") << 3u << yesNoCancel << u"1064"_s << 6;
    QTest::newRow("No") << 3u << yesNoCancel << u"1065"_s << 7;
    QTest::newRow("Cancel of Yes-No-Cancel") << 3u << yesNoCancel << u"1009"_s << 2;
    QTest::newRow("No of Yes-No") << 4u << yesNo << u"1065"_s << 7;
    QTest::newRow("Retry of Retry-Cancel") << 5u << retryCancel << u"1062"_s << 4;
    QTest::newRow("Cancel of Retry-Cancel") << 5u << retryCancel << u"1009"_s << 2;
    // 65 is 64 + 1 and 49 is 48 + 1: the icon part is added to the set and must not change which
    // buttons show.
    QTest::newRow("information OK-Cancel") << 65u << okCancel << u"1066"_s << 1;
    QTest::newRow("warning OK-Cancel") << 49u << okCancel << u"1009"_s << 2;
    // Enter acts on the button the box gave the focus.
    QTest::newRow("Enter on Abort") << 2u << abortRetryIgnore << u"enter"_s << 3;
    QTest::newRow("Enter on Yes") << 4u << yesNo << u"enter"_s << 6;
    QTest::newRow("Enter on Retry") << 5u << retryCancel << u"enter"_s << 4;
}

void TestMsgBox::results() {
    QFETCH(unsigned, flags);
    QFETCH(QStringList, buttons);
    QFETCH(QString, action);
    QFETCH(int, result);
    QStringList shown;
    WhenBoxShows([&](MessageBoxDialog& box) {
        shown = VisibleButtons(box);
        if (action != u"enter") {
            Click(box, action);
            return;
        }
        // Sent to the focus widget, as a real key would be, with the box as fallback. In the Enter
        // rows the focus is on the first button of the set, so Abort, Yes and Retry answer.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box,
                        Qt::Key_Return);
        // Ends the box when Enter did nothing, so the test fails on the result instead of hanging.
        if (box.isVisible())
            box.done(0);
    });
    QCOMPARE(MsgBox(u"星幕秀场"_s, u"确定要退出吗？"_s, flags), result);
    QCOMPARE(shown, buttons);
}

void TestMsgBox::choice_data() {
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("ticked, OK") << true << u"1066"_s << MsgBoxResult::kOk;
    QTest::newRow("ticked, Cancel") << true << u"1009"_s << MsgBoxResult::kCancel;
    QTest::newRow("left, OK") << false << u"1066"_s << MsgBoxResult::kOk;
}

// The check box sits in the box, between the text and the buttons, whatever its length.
void TestMsgBox::choice() {
    QFETCH(bool, tick);
    QFETCH(QString, button);
    QFETCH(int, result);

    const QString choice = u"禁止此网页再显示对话框"_s;
    bool placed = false;
    WhenBoxShows([&](MessageBoxDialog& box) {
        auto* check = box.findChild<QCheckBox*>(u"choice"_s);
        const QWidget* text = box.findChild<QWidget*>(u"1068"_s);
        const QPushButton* ok = ButtonOf(box, button);
        // When one of the three is missing, placed stays false and the test fails, but the box is
        // still ended below.
        if (check && text && ok) {
            // The position of the check box is relative to its parent, so it is mapped into the
            // box before being compared with the box's own rectangle.
            const QRect inBox = QRect(check->mapTo(&box, QPoint()), check->size());
            placed = check->isVisible() && check->text() == choice && box.rect().contains(inBox) &&
                     check->y() >= text->geometry().bottom() &&
                     check->geometry().bottom() < ok->y();
            check->setChecked(tick);
        }
        Click(box, button);
    });
    // Starts as the opposite of the expected value, so the test passes only if the call writes it.
    // The tick is reported for Cancel as well as for OK.
    bool taken = !tick;
    QCOMPARE(
        MsgBoxWithChoice(u"星幕秀场"_s, u"房间已关闭"_s, MsgBoxFlags::kOkCancel, choice, &taken),
        result);
    QVERIFY(placed);
    QCOMPARE(taken, tick);
}

void TestMsgBox::escapeDoesNothing() {
    bool stayed = false;
    WhenBoxShows([&](MessageBoxDialog& box) {
        // QDialog rejects on Escape by default. The key goes to the focused widget and then to the
        // box itself, so neither route may end it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box,
                        Qt::Key_Escape);
        QTest::keyClick(&box, Qt::Key_Escape);
        stayed = box.isVisible();
        Click(box, u"1066"_s);
    });
    QCOMPARE(MsgBox(u"星幕秀场"_s, u"text"_s, MsgBoxFlags::kOkCancel), MsgBoxResult::kOk);
    QVERIFY(stayed);
}

void TestMsgBox::closeCommand_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("closes");
    QTest::newRow("OK") << 0u << true;
    QTest::newRow("OK-Cancel") << 1u << true;
    // Sets 2 and 4 have neither a Cancel button nor a lone OK, so closing has no answer to give
    // and is disabled.
    QTest::newRow("Abort-Retry-Ignore greys close") << 2u << false;
    QTest::newRow("Yes-No-Cancel") << 3u << true;
    QTest::newRow("Yes-No greys close") << 4u << false;
    QTest::newRow("Retry-Cancel") << 5u << true;
}

void TestMsgBox::closeCommand() {
    QFETCH(unsigned, flags);
    QFETCH(bool, closes);
    bool closeEnabled = false;
    bool stayed = false;
    WhenBoxShows([&](MessageBoxDialog& box) {
        closeEnabled = box.IsCloseEnabled();
        // Both ways of closing are tried, the system command and the widget's own close(). In the
        // greyed rows neither may end the box.
        box.SendSysCommand(SkinnedDialog::kScClose);
        box.close();
        stayed = box.isVisible();
        if (stayed)
            Click(box, VisibleButtons(box).value(0));
    });
    const int result = MsgBox(u"星幕秀场"_s, u"text"_s, flags);
    QCOMPARE(closeEnabled, closes);
    QCOMPARE(stayed, !closes);
    // Closing counts as Cancel even for the box that has only an OK button.
    if (closes)
        QCOMPARE(result, MsgBoxResult::kCancel);
}

void TestMsgBox::captionFromActiveWindow_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty caption") << QString() << u"星幕秀场"_s;
    QTest::newRow("own caption") << u"秀场消息"_s << u"秀场消息"_s;
}

void TestMsgBox::captionFromActiveWindow() {
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QWidget owner;
    owner.setWindowTitle(u"星幕秀场"_s);
    owner.resize(400, 300);
    owner.show();
    // An empty caption is filled from the title of the active window, which also becomes the
    // parent, so the owner has to be active before MsgBox() is called.
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    QString shownTitle;
    bool ownerBlocked = false;
    QPoint boxCentre;
    WhenBoxShows([&](MessageBoxDialog& box) {
        shownTitle = box.windowTitle();
        // Read while the box is up, because these facts are gone once the call returns. On the
        // interface thread the box is modal and a child of the active window.
        ownerBlocked = QApplication::activeModalWidget() == &box && box.parentWidget() == &owner;
        boxCentre = box.geometry().center();
        Click(box, u"1066"_s);
    });
    QCOMPARE(MsgBox(caption, u"text"_s, MsgBoxFlags::kOk), MsgBoxResult::kOk);
    QCOMPARE(shownTitle, title);
    QVERIFY(ownerBlocked);
    // Sized first, then centred over its owner.
    QVERIFY((boxCentre - owner.geometry().center()).manhattanLength() <= 2);
}

void TestMsgBox::fromWorkerThread_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << u"1066"_s << 1;
    QTest::newRow("Cancel") << u"1009"_s << 2;
}

void TestMsgBox::fromWorkerThread() {
    QFETCH(QString, button);
    QFETCH(int, result);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    // No button gives -1, so an answer that never arrived cannot pass for a result.
    int answer = -1;
    std::unique_ptr<QThread> worker(QThread::create([&answer] {
        answer = MsgBox(u"星幕秀场"_s, u"没有找到该房间"_s,
                        MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconInformation);
    }));
    bool onInterfaceThread = false;
    bool blocksNothing = false;
    bool overTheActiveWindow = false;
    WhenBoxShows([&](MessageBoxDialog& box) {
        onInterfaceThread = box.thread() == qApp->thread();
        // Unlike a box asked for on the interface thread, this one has no parent and is not modal.
        blocksNothing = !box.parentWidget() && !QApplication::activeModalWidget();
        // Placed by the window system over the window the user was in, which it leaves usable.
        overTheActiveWindow = box.windowHandle()->transientParent() == owner.windowHandle();
        Click(box, button);
    });
    worker->start();
    // Waiting this way runs the event loop that the box and the timer need. A plain wait() on the
    // worker would block this thread, and the box could never be answered. The worker must have
    // finished before its answer is read.
    QTRY_VERIFY(worker->isFinished());
    QCOMPARE(answer, result);
    QVERIFY(onInterfaceThread);
    QVERIFY(blocksNothing);
    QVERIFY(overTheActiveWindow);
}

void TestMsgBox::queuedAnswerShowsNothing() {
    MsgBoxSeam::QueueAnswer(MsgBoxResult::kYes);
    // No action is set up to end a box, because the queued answer must make the call return
    // without showing one.
    QCOMPARE(MsgBox(u"星幕秀场"_s, u"question"_s, MsgBoxFlags::kYesNo | MsgBoxFlags::kIconQuestion),
             MsgBoxResult::kYes);
    const QList<MsgBoxSeam::Shown> shown = MsgBoxSeam::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"question"_s);
    // 36 is 4 for Yes-No plus 32 for the question icon: the flags are recorded whole, as the
    // caller passed them.
    QCOMPARE(shown[0].flags, 36u);
}

void TestMsgBox::textPlacement_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("icon");
    // How far the top of the text lies below the top of the icon: 8 pixels for one or two lines, 0
    // from three lines on.
    QTest::addColumn<int>("drop");
    QTest::newRow("one line with icon") << u"保存设置失败"_s << 64u << true << 8;
    QTest::newRow("two lines with icon") << u"第一行\n第二行"_s << 16u << true << 8;
    QTest::newRow("three lines level with icon") << u"一\n二\n三"_s << 32u << true << 0;
    QTest::newRow("warning icon") << u"注意"_s << 49u << true << 8;
    QTest::newRow("no icon") << u"没有图标"_s << 0u << false << 0;
    // The icon is chosen from everything above the button set, so the extra bit beside 64 makes a
    // value that matches no icon.
    QTest::newRow("icon with a further flag bit") << u"text"_s << (64u | 0x100u) << false << 0;
    // 80 is 64 + 16, each of which gives an icon alone. Together they give none, so the value is
    // compared as a whole and not bit by bit.
    QTest::newRow("unknown icon value") << u"text"_s << 80u << false << 0;
}

void TestMsgBox::textPlacement() {
    QFETCH(QString, text);
    QFETCH(unsigned, flags);
    QFETCH(bool, icon);
    QFETCH(int, drop);
    MessageBoxDialog box;
    box.SetMessage(u"caption"_s, text, flags);
    box.show();
    const auto* label = box.findChild<QLabel*>(u"1068"_s);
    const auto* iconLabel = box.findChild<QLabel*>(u"1060"_s);
    QCOMPARE(label->text(), text);
    QCOMPARE(!iconLabel->pixmap().isNull(), icon);
    QCOMPARE(iconLabel->isVisible(), icon);
    // An icon 32 pixels wide, for example, puts the text at x = 52. Without an icon the text
    // starts at (10, 10).
    const QPoint expected =
        icon ? QPoint(iconLabel->width() + 20, iconLabel->y() + drop) : QPoint(10, 10);
    QCOMPARE(label->pos(), expected);
    // Whole lines, and room for every one of them.
    const int lines = int(text.count(u'\n')) + 1;
    QCOMPARE(label->height() % lines, 0);
    QVERIFY2(label->height() >= label->sizeHint().height(),
             qPrintable(QString::number(label->sizeHint().height())));
}

void TestMsgBox::widthFromFirstCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<bool>("narrowerThanLastLine");
    // In the second row "a", "b" and their line feeds take 4 characters. If the long line has n
    // letters, the first n characters of the whole text hold only n - 4 of them, and the label is
    // too narrow for the full line.
    const QString longLine = u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s;
    QTest::newRow("one line") << longLine << longLine << false;
    // The count of the longest line, taken from the start of the whole text: the box ends
    // up narrower than the long third line.
    QTest::newRow("long third line")
        << (u"a\nb\n"_s + longLine) << (u"a\nb\n"_s + longLine.left(longLine.size() - 4)) << true;
    // A line ended by a line feed counts it.
    QTest::newRow("long first line") << (longLine + u"\nab"_s) << (longLine + u"\n"_s) << false;
}

void TestMsgBox::widthFromFirstCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, measured);
    QFETCH(bool, narrowerThanLastLine);
    MessageBoxDialog box;
    box.SetMessage(u"caption"_s, text, MsgBoxFlags::kOk);
    box.show();
    const QFontMetrics metrics(QApplication::font());
    const auto* label = box.findChild<QLabel*>(u"1068"_s);
    // The measured part is taken as a single line, with its line feeds included, instead of as the
    // widest of several lines.
    QCOMPARE(label->width(), metrics.size(Qt::TextSingleLine, measured).width());
    const int lastLine = metrics.size(Qt::TextSingleLine, text.split(u'\n').last()).width();
    QCOMPARE(label->width() < lastLine, narrowerThanLastLine);
    // The label's position is relative to the client area, while the size of the box covers the
    // whole window, so the client offset is added first.
    const QRect inWindow = label->geometry().translated(box.ClientRect().topLeft());
    QCOMPARE(box.width(), inWindow.x() + inWindow.width() + 10);
    // The 60 pixels under the text hold the button row: 27 of space, 23 of button and 10 of
    // margin.
    QCOMPARE(box.height(), inWindow.y() + inWindow.height() + 60);
}

void TestMsgBox::buttonRow_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("offsets");
    // A one-character text: the button row decides the width (buttons are 75 wide).
    QTest::newRow("one button") << 0u << 115 << QList<int>{-37};
    // Offsets are the left edges of the buttons, counted from the centre of the window. Two
    // buttons cover -80 to -5 and 5 to 80, which leaves a gap of 10.
    QTest::newRow("two buttons") << 1u << 200 << QList<int>{-80, 5};
    QTest::newRow("two buttons, Yes-No") << 4u << 200 << QList<int>{-80, 5};
    // The exact places would be -117.5, -37.5 and 42.5. Cut towards zero they leave gaps of 5 and
    // 4 pixels, so the row is not quite even.
    QTest::newRow("three buttons") << 3u << 280 << QList<int>{-117, -37, 42};
    QTest::newRow("three buttons, Abort-Retry-Ignore") << 2u << 280 << QList<int>{-117, -37, 42};
}

void TestMsgBox::buttonRow() {
    QFETCH(unsigned, flags);
    QFETCH(int, width);
    QFETCH(QList<int>, offsets);
    MessageBoxDialog box;
    box.SetMessage(u"caption"_s, u"a"_s, flags);
    box.show();
    QCOMPARE(box.width(), width);
    const QRect client = box.ClientRect();
    // Buttons are placed in client coordinates, so the client offset is taken off the window's
    // centre. At a width of 200 the centre is 100, and the two buttons start at 20 and 105 of the
    // window.
    const int centre = box.width() / 2 - client.x();
    const QStringList names = VisibleButtons(box);
    QCOMPARE(names.size(), offsets.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QPushButton* button = ButtonOf(box, names[i]);
        QCOMPARE(button->size(), QSize(75, 23));
        QCOMPARE(button->x(), centre + offsets[i]);
        QCOMPARE(button->y(), box.height() - 10 - 23 - client.y());
    }
}

void TestMsgBox::noButtonSetKeepsTemplate() {
    MessageBoxDialog box;
    // 7 is outside the button sets 0 to 5, so no button is hidden or moved and the dialog keeps
    // its original size. The text is still placed as for a box without an icon.
    box.SetMessage(u"caption"_s, u"a"_s, 7);
    box.show();
    QCOMPARE(VisibleButtons(box).size(), 7);
    QCOMPARE(box.ClientRect().size(), QSize(474, 293));
    QCOMPARE(box.findChild<QLabel*>(u"1068"_s)->pos(), QPoint(10, 10));
}

void TestMsgBox::noCloseButton() {
    // Set up before the box, so the skin image is already there when the box is built and drawn.
    SkinFixture skin;
    const QColor closeColor(250, 0, 0);
    // All four colours are the same, so whichever of them were drawn, the pixel check below would
    // notice it.
    skin.WriteCaptionButton(u"closebtn.png"_s, closeColor, closeColor, closeColor, closeColor);
    MessageBoxDialog box;
    box.SetMessage(u"caption"_s, u"text"_s, MsgBoxFlags::kOkCancel);
    box.show();
    const QImage shot = Shot(box);
    // The dialog still reports a place for the close button, and that place has to look and behave
    // like plain caption. Closing is enabled for OK-Cancel, as closeCommand() checks, so the
    // button is not missing because closing is greyed.
    const QRect close = box.ButtonRect(SkinnedDialog::kHitClose);
    QVERIFY(shot.pixelColor(close.center()) != closeColor);
    QCOMPARE(box.HitTest(close.center()), SkinnedDialog::kHitCaption);
}

VELORA_TEST_MAIN(TestMsgBox)
#include "test_msg_box.moc"
