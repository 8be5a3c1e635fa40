/*
 * Checks that a text handed to the strip is painted before ShowText returns, and that the strip
 * renders as a white area with a darker thin edge. An event filter on the label logs the label's
 * text at each paint event, and the test reads that log straight after each call without running
 * the event loop. The appearance test grabs the strip as an image and counts dark pixels inside
 * the edge, once with a text and once with an empty one.
 */
#include "test_environment.h"

#include "ui/login_progress_strip.h"

#include <QLabel>
#include <QPaintEvent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Records the text a label showed each time it was painted.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QLabel* label)
        : m_label(label) {
        label->installEventFilter(this);
    }

    QStringList Painted() const { return m_painted; }

protected:
    // Runs before the label handles the event, so the entry is the text about to be drawn;
    // returning false lets the painting go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint)
            m_painted.append(m_label->text());
        return false;
    }

private:
    QLabel* m_label;
    QStringList m_painted;
};

// QRect's bottom() and right() are inclusive, hence <= in both loops. A pixel counts as ink when
// its grey value is below 128.
int InkPixels(const QImage& image, const QRect& area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

} // namespace

// The login dialog's progress strip: white, framed, and every text on screen at once.
class TestLoginProgressStrip final : public QObject {
    Q_OBJECT

private slots:
    void textIsDrawnBeforeShowTextReturns_data();
    void textIsDrawnBeforeShowTextReturns();
    void stripIsWhiteInsideAThinFrame();
};

void TestLoginProgressStrip::textIsDrawnBeforeShowTextReturns_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("login progress")
        << QStringList{u"开始登录..."_s, u"登录成功..."_s, u"正在初始化程序..."_s};
    QTest::newRow("long then empty") << QStringList{u"正在连接服务器..."_s, QString()};
}

void TestLoginProgressStrip::textIsDrawnBeforeShowTextReturns() {
    QFETCH(QStringList, texts);
    LoginProgressStrip prompt;
    prompt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&prompt));
    auto* label = prompt.findChild<QLabel*>(u"1048"_s);
    QVERIFY(label);
    const PaintRecorder recorder(label);

    // No event is processed in between: a text that only got scheduled is never recorded.
    for (const QString& text : texts) {
        prompt.ShowText(text);
        QCOMPARE(prompt.Text(), text);
        // The emptiness check has to come first, because constLast() must not be called on an
        // empty list.
        QVERIFY2(!recorder.Painted().isEmpty() && recorder.Painted().constLast() == text,
                 qPrintable(text));
    }
}

void TestLoginProgressStrip::stripIsWhiteInsideAThinFrame() {
    LoginProgressStrip prompt;
    prompt.ShowText(u"开始登录..."_s);
    const QImage image = prompt.grab().toImage();
    QVERIFY(image.width() > image.height() * 4);

    QVERIFY(qGray(image.pixel(0, 0)) < 200);
    QVERIFY(qGray(image.pixel(image.width() - 1, image.height() - 1)) < 200);
    QCOMPARE(image.pixel(2, image.height() / 2), QColor(Qt::white).rgb());
    QCOMPARE(image.pixel(image.width() - 3, 2), QColor(Qt::white).rgb());
    // Two pixels are cut from each side, so the frame itself is not counted as ink.
    QVERIFY(InkPixels(image, image.rect().adjusted(2, 2, -2, -2)) > 0);

    prompt.ShowText(QString());
    QCOMPARE(InkPixels(prompt.grab().toImage(), image.rect().adjusted(2, 2, -2, -2)), 0);
}

VELORA_TEST_MAIN(TestLoginProgressStrip)
#include "test_login_progress_strip.moc"
