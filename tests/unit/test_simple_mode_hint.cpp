/*
 * Checks the hint that SimpleModeHint draws over its owner: its place, its red text and its
 * fading. Each test gets a fresh skin with a transparent 440 by 66 background and a shown owner
 * window, so the red pixels found in a picture can come only from the text. The skin is written
 * before a hint is built and outlives both hint and owner.
 */
#include "test_environment.h"

#include "skin_fixture.h"
#include "ui/simple_mode_hint.h"

#include <QPointer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QSize kBackground(440, 66);
// Short enough for two full show-and-hide rounds in one test.
constexpr int kShortHideMs = 50;

bool IsHintRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

class TestSimpleModeHint final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void centredOnItsOwner();
    void drawsTheHintBelowTheTopEdge();
    void fadesAwayAfterEachShow();

private:
    std::unique_ptr<SkinFixture> m_skin;
    std::unique_ptr<QWidget> m_owner;
};

void TestSimpleModeHint::init() {
    m_skin = std::make_unique<SkinFixture>();
    QImage background(kBackground, QImage::Format_ARGB32);
    background.fill(Qt::transparent);
    m_skin->WritePng(u"HelpBackGround.png"_s, background);
    m_owner = std::make_unique<QWidget>();
    m_owner->setGeometry(100, 50, 1000, 700);
    m_owner->show();
}

void TestSimpleModeHint::cleanup() {
    m_owner.reset();
    m_skin.reset();
}

void TestSimpleModeHint::centredOnItsOwner() {
    const SimpleModeHint hint(m_owner.get());
    QCOMPARE(hint.size(), kBackground);
    QCOMPARE(hint.Text(), u"请按Esc键退出简约模式"_s);
    // Drawn inside its owner, which no window system can put elsewhere.
    QVERIFY(!hint.isWindow());
    QCOMPARE(hint.parentWidget(), m_owner.get());
    const QPoint ownerCentre = m_owner->mapToGlobal(m_owner->rect().center());
    const QPoint hintCentre = hint.mapToGlobal(hint.rect().center());
    // With exact centring both centres agree: across, 280 + 219 = 499, and down, 317 + 32 = 349.
    // The 2 pixels leave room for rounding.
    QVERIFY2((ownerCentre - hintCentre).manhattanLength() <= 2,
             qPrintable(u"%1,%2"_s.arg(hintCentre.x()).arg(hintCentre.y())));
}

void TestSimpleModeHint::drawsTheHintBelowTheTopEdge() {
    SimpleModeHint hint(m_owner.get());
    hint.show();
    // The hint must have reached full alpha first, since a half-faded red would fail the colour
    // thresholds.
    QTRY_COMPARE(hint.Alpha(), SimpleModeHint::kFullAlpha);
    const QImage picture = hint.grab().toImage();

    // The bounds start inverted, so the first red pixel sets them, and a bottom still at -1 means
    // that none was found.
    int top = picture.height();
    int left = picture.width();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (IsHintRed(picture.pixel(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
        }
    }
    QVERIFY2(bottom >= 0, "no red text drawn");
    QVERIFY2(top >= SimpleModeHint::kTextTop, qPrintable(QString::number(top)));
    QVERIFY2(left < 10, qPrintable(QString::number(left)));
    // 36-pixel letters: far taller than the dialog font's.
    QVERIFY2(bottom - top >= 20, qPrintable(QString::number(bottom - top)));
}

void TestSimpleModeHint::fadesAwayAfterEachShow() {
    // The QPointer turns null if the hint deletes itself on hiding. The second round shows that
    // the timer starts anew with each show.
    const QPointer<SimpleModeHint> hint = new SimpleModeHint(m_owner.get(), kShortHideMs);
    for (int round = 0; round < 2; ++round) {
        hint->show();
        QVERIFY(hint->isVisible());
        QTRY_VERIFY(!hint->isVisible());
        // Hidden, not gone: its owner deletes it.
        QVERIFY(hint);
    }
    delete hint.data();
}

VELORA_TEST_MAIN(TestSimpleModeHint)
#include "test_simple_mode_hint.moc"
