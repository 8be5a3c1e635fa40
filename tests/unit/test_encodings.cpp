/*
 * Runs tables of input and expected output through UrlDecodeUtf8 and Encodings::Utf8ToLocal. The
 * first turns percent escapes into characters, joining up to three bytes as UTF-8, and passes
 * other text through; many of its rows fix what happens to broken or unfinished escapes. The
 * second reads a zero-terminated string and replaces the content of the caller's byte array, which
 * the tests fill beforehand to make that visible.
 */
#include "core/encodings.h"
#include "test_environment.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestEncodings final : public QObject {
    Q_OBJECT

private slots:
    void urlDecodeUtf8_data();
    void urlDecodeUtf8();
    void utf8ToLocal_data();
    void utf8ToLocal();
    void utf8ToLocalOfNull();
};

void TestEncodings::urlDecodeUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain text") << u"user_01"_s << u"user_01"_s;
    QTest::newRow("plus stays") << u"a+b"_s << u"a+b"_s;
    QTest::newRow("one byte") << u"%41"_s << u"A"_s;
    QTest::newRow("lower-case hex") << u"%6a%6B"_s << u"jk"_s;
    QTest::newRow("two bytes") << u"%C3%A9t%C3%A9"_s << u"été"_s;
    // The bytes contribute 0x4, 0x3D and 0x20, which join to 0x4F60. The sequence ends after its
    // third byte, so the letter stays plain text.
    QTest::newRow("three bytes then letter") << u"%E4%BD%A0a"_s << u"你a"_s;
    QTest::newRow("chinese name") << u"%E6%98%9F%E5%B9%95x"_s << u"星幕x"_s;
    // These bytes encode U+FFFD itself, so the character is a proper result here, not a mark for
    // bad input.
    QTest::newRow("highest three-byte") << u"%EF%BF%BD"_s << QString(QChar(0xFFFD));
    // Four-byte sequences are not recognised: the lead is read as a three-byte one and the
    // stray fourth byte is dropped.
    QTest::newRow("four-byte sequence") << u"%F0%9F%98%80"_s << QString(QChar(0x07D8));
    // The percent sign made from %25 is output and does not open another escape.
    QTest::newRow("escaped percent and plus") << u"%25%2B"_s << u"%+"_s;
    QTest::newRow("unescaped text keeps non-ASCII") << u"你%41"_s << u"你A"_s;

    // A multi-byte sequence whose next escape is missing drops what it has read.
    QTest::newRow("lead without continuation") << u"%E4x"_s << u"x"_s;
    QTest::newRow("two of three bytes") << u"%E4%BDx"_s << u"x"_s;
    QTest::newRow("two-byte lead without continuation") << u"a%C3b"_s << u"ab"_s;
    QTest::newRow("lead at the end") << u"a%E4"_s << u"a"_s;

    // Escapes that are not hexadecimal keep their "%".
    QTest::newRow("non-hex escape") << u"%zz1"_s << u"%zz1"_s;
    QTest::newRow("half-hex escape") << u"5%4g"_s << u"5%4g"_s;
    // E4 is dropped for lack of a continuation, then %zz is read afresh and kept as a non-hex
    // escape.
    QTest::newRow("non-hex continuation") << u"%E4%zz"_s << u"%zz"_s;

    // A text that ends inside an escape drops the unfinished sequence.
    QTest::newRow("percent at the end") << u"100%"_s << u"100"_s;
    QTest::newRow("one digit at the end") << u"ab%4"_s << u"ab"_s;
    QTest::newRow("continuation cut short") << u"x%E4%B"_s << u"x"_s;
    QTest::newRow("last byte cut short") << u"x%E4%BD%A"_s << u"x"_s;
}

void TestEncodings::urlDecodeUtf8() {
    QFETCH(QString, text);
    QFETCH(QString, decoded);

    QCOMPARE(UrlDecodeUtf8(text), decoded);
}

void TestEncodings::utf8ToLocal_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("local");

    // The local 8-bit encoding is UTF-8 on Linux.
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("ascii") << QByteArray("<Result>ok</Result>")
                           << QByteArray("<Result>ok</Result>");
    QTest::newRow("chinese") << QByteArray("\xe6\x98\x9f\xe5\xb9\x95")
                             << QByteArray("\xe6\x98\x9f\xe5\xb9\x95");
    // The explicit length keeps the zero byte and "cd" in the array, yet only a pointer is passed
    // on, so reading ends after "ab".
    QTest::newRow("stops at the terminator") << QByteArray("ab\0cd", 5) << QByteArray("ab");
    // 0xFF cannot occur in UTF-8; it comes out as U+FFFD, encoded in three bytes.
    QTest::newRow("invalid byte becomes the replacement")
        << QByteArray("a\xff") << QByteArray("a\xef\xbf\xbd");
}

void TestEncodings::utf8ToLocal() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, local);

    // Old content shows that the call replaces and does not append, also when the result is empty.
    QByteArray out("left over");
    Encodings().Utf8ToLocal(utf8.constData(), out);
    QCOMPARE(out, local);
}

void TestEncodings::utf8ToLocalOfNull() {
    QByteArray out("left over");
    // A null pointer counts as empty input: the output is still cleared.
    Encodings().Utf8ToLocal(nullptr, out);
    QVERIFY(out.isEmpty());
}

VELORA_TEST_MAIN(TestEncodings)
#include "test_encodings.moc"
