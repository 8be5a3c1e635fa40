/*
 * Checks reading and writing of single values in INI files, mostly by comparing whole files byte
 * for byte. Before each test, and each data row, a new temporary folder is made; a helper puts the
 * starting bytes in one file there, the profile functions work on its path, and another helper
 * reads the result back. Reading is expected to be lenient and to fall back to a default. Writing
 * is expected to change one line or add the lines it needs, and on refusal or failure to leave the
 * old file whole.
 */
#include "test_environment.h"

#include "platform/file_replacement.h"
#include "platform/private_profile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// The encoder writes no byte order mark by default, so the two bytes are put in front by hand.
// Tests append a single byte to the result to get a file with half a UTF-16 unit at its end.
QByteArray Utf16LeWithBom(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// The fixed seed gives the same bytes on every run, so expectations that depend on them hold. The
// size must be at least 1, because the first byte is overwritten: two chance bytes FF FE there
// would make the file count as UTF-16.
QByteArray Garbage(qsizetype size) {
    QRandomGenerator generator(20240611);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    bytes[0] = 'G'; // not a byte order mark
    return bytes;
}

} // namespace

class TestPrivateProfile final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readString_data();
    void readString();
    void readStringMissingFileGivesDefault();
    void readStringCutsToBuffer_data();
    void readStringCutsToBuffer();
    void readInt_data();
    void readInt();

    void writeString_data();
    void writeString();
    void writeCreatesFileWithKeysInWriteOrder();
    void writeRefusesNamesThatBreakLines_data();
    void writeRefusesNamesThatBreakLines();
    void writeLeavesNoTemporaryFiles();
    void writeToReadOnlyFileFails();
    void writeInFolderWithoutNewFilesKeepsFile();
    void failedWriteKeepsFileAndSaysWhy_data();
    void failedWriteKeepsFileAndSaysWhy();

    void utf16LeFileIsReadAndWrittenBackAsUtf16Le();
    void hostileFileIsReadAndKeptOnWrite_data();
    void hostileFileIsReadAndKeptOnWrite();
    void damagedUtf16FileIsNotWritten();
    void oversizedFileReadsEmptyAndIsNotWritten();
    void writeThatWouldPassTheSizeCapFails();

private:
    QString MakeFile(const QByteArray& bytes);
    static QByteArray Contents(const QString& path);

    // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder and its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and every data row, so no row sees a file left by
// another.
void TestPrivateProfile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Opening for writing truncates, so a second call in the same test replaces the file under the
// same path. QFile closes on return, and the bytes are on disk before the caller uses the path. A
// failure aborts, because QVERIFY cannot be used in a function that returns a value.
QString TestPrivateProfile::MakeFile(const QByteArray& bytes) {
    const QString path = m_dir->filePath(u"Velora.ini"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// The marker text makes a comparison with a lost file fail visibly, where an empty result could
// pass for an empty file.
QByteArray TestPrivateProfile::Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void TestPrivateProfile::readString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("section and key ignore case")
        << QByteArray("[BaseSet]\r\nAlwaysTop=1\r\n") << u"baseset"_s << u"ALWAYSTOP"_s << u"1"_s;
    // Blanks and tabs are trimmed on both sides of the equals sign, but those inside the value
    // stay.
    QTest::newRow("blanks around key and value") << QByteArray("[S]\r\n  Key \t=  some value  \r\n")
                                                 << u"S"_s << u"Key"_s << u"some value"_s;
    QTest::newRow("blanks inside the brackets")
        << QByteArray("[ S ]\nKey=v\n") << u"S"_s << u"Key"_s << u"v"_s;
    // Trimming comes before the quotes are removed, so quotes are the way to keep blanks at the
    // ends of a value.
    QTest::newRow("double quotes removed")
        << QByteArray("[S]\nKey=\" quoted \"\n") << u"S"_s << u"Key"_s << u" quoted "_s;
    QTest::newRow("single quotes removed")
        << QByteArray("[S]\nKey='x'\n") << u"S"_s << u"Key"_s << u"x"_s;
    // Quotes go only as a pair of the same kind at both ends; here a double quote meets a single
    // one.
    QTest::newRow("mixed quotes kept")
        << QByteArray("[S]\nKey=\"abc'\n") << u"S"_s << u"Key"_s << u"\"abc'"_s;
    // One character cannot be both the opening and the closing quote, so it stays.
    QTest::newRow("lone quote kept")
        << QByteArray("[S]\nKey=\"\n") << u"S"_s << u"Key"_s << u"\""_s;
    QTest::newRow("inner quotes kept")
        << QByteArray("[S]\nKey=a\"b\"\n") << u"S"_s << u"Key"_s << u"a\"b\""_s;
    QTest::newRow("value keeps later equals signs")
        << QByteArray("[S]\nKey=a=b\n") << u"S"_s << u"Key"_s << u"a=b"_s;
    // A key that is present with nothing after the equals sign gives an empty string; the default
    // is for keys that are not found.
    QTest::newRow("empty value is not the default")
        << QByteArray("[S]\nKey=\n") << u"S"_s << u"Key"_s << QString();
    QTest::newRow("missing key") << QByteArray("[S]\nOther=1\n") << u"S"_s << u"Key"_s << u"dflt"_s;
    QTest::newRow("missing section")
        << QByteArray("[T]\nKey=1\n") << u"S"_s << u"Key"_s << u"dflt"_s;
    QTest::newRow("key of the next section is not seen")
        << QByteArray("[S]\nOther=1\n[T]\nKey=2\n") << u"S"_s << u"Key"_s << u"dflt"_s;
    QTest::newRow("key before any section belongs to none")
        << QByteArray("Key=1\n[S]\n") << u"S"_s << u"Key"_s << u"dflt"_s;
    QTest::newRow("first of duplicate keys wins")
        << QByteArray("[S]\r\nKey=1\r\nKEY=2\r\n") << u"S"_s << u"Key"_s << u"1"_s;
    // [s] matches S as well, but the search ends with the first matching section, so its Key=2 is
    // not found.
    QTest::newRow("only the first of duplicate sections counts")
        << QByteArray("[S]\nA=1\n[s]\nKey=2\n") << u"S"_s << u"Key"_s << u"dflt"_s;
    // The bare "Key" line does not count as a key with an empty value, so the search goes on to
    // Key=5.
    QTest::newRow("line without equals sign skipped")
        << QByteArray("[S]\nKey\nKey=5\n") << u"S"_s << u"Key"_s << u"5"_s;
    QTest::newRow("comment line skipped")
        << QByteArray("[S]\n;Key=1\nKey=2\n") << u"S"_s << u"Key"_s << u"2"_s;
    QTest::newRow("last line without line end")
        << QByteArray("[S]\r\nKey=v") << u"S"_s << u"Key"_s << u"v"_s;
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nKey=v\r\n") << u"S"_s << u"Key"_s << u"v"_s;
    QTest::newRow("UTF-8 text") << QByteArray("[S]\nKey=\xE5\xAF\x86\xE7\xA0\x81\n") << u"S"_s
                                << u"Key"_s << u"密码"_s;
    QTest::newRow("empty file") << QByteArray() << u"S"_s << u"Key"_s << u"dflt"_s;
    QTest::newRow("lone CR ends a line")
        << QByteArray("[S]\rA=1\rKey=v\rB=2\r") << u"S"_s << u"Key"_s << u"v"_s;
    // Each line end is recognised on its own, so one file may mix them. If the lone CR after Key=1
    // were missed, [S] would be part of that value and the section would not be found.
    QTest::newRow("line ends of all three kinds")
        << QByteArray("[T]\r\nKey=1\r[S]\nA=1\r\nKey=v\rB=2") << u"S"_s << u"Key"_s << u"v"_s;
    // An empty name is an ordinary name when reading: it matches the header [] and, in the next
    // row, a line that starts with its equals sign. Writing refuses both.
    QTest::newRow("empty section")
        << QByteArray("[S]\r\nKey=1\r\n[]\r\nKey=v\r\n") << QString() << u"Key"_s << u"v"_s;
    QTest::newRow("empty key") << QByteArray("[S]\r\n = v\r\nKey=1\r\n") << u"S"_s << QString()
                               << u"v"_s;
    // The name asked for is trimmed like the names in the file.
    QTest::newRow("section asked for with blanks")
        << QByteArray("[S]\r\nKey=v\r\n") << u" S\t"_s << u"Key"_s << u"v"_s;
    // The header counts even without its closing bracket. It also ends [T], so Key=1 is not taken
    // for a key of S.
    QTest::newRow("header without its bracket opens the section")
        << QByteArray("[T]\r\nKey=1\r\n[S\r\nKey=v\r\n") << u"S"_s << u"Key"_s << u"v"_s;
}

void TestPrivateProfile::readString() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString path = MakeFile(file);
    // "dflt" appears in no file above, so getting it back can only mean that the key was not
    // found.
    QCOMPARE(PrivateProfile::ReadString(section, key, u"dflt"_s, path), expected);
}

void TestPrivateProfile::readStringMissingFileGivesDefault() {
    const QString path = m_dir->filePath(u"absent.ini"_s);
    // The default is trimmed too: the two spaces at its end are gone from the result.
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, u"default  "_s, path), u"default"_s);
    // Only trailing spaces go: a tab before them and blanks in front stay.
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, u"  de fault\t  "_s, path),
             u"  de fault\t"_s);
    QCOMPARE(PrivateProfile::ReadInt(u"S"_s, u"K"_s, 42, path), 42);
    // Reading must not create the file as a side effect.
    QVERIFY(!QFile::exists(path));
}

// The size includes room for a terminator, so at most size - 1 characters come back: 255 gives
// 254, 4 gives 3, and 1 gives an empty string.
void TestPrivateProfile::readStringCutsToBuffer_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");

    const QByteArray x300(300, 'x');
    QTest::newRow("default buffer keeps 254") << x300 << 255 << QString(254, u'x');
    // The value is 302 characters with its quotes. Cutting first would leave an opening quote and
    // 253 x's, with no closing quote to pair it with.
    QTest::newRow("quotes go before the cut")
        << QByteArray('"' + x300 + '"') << 255 << QString(254, u'x');
    QTest::newRow("short value whole") << QByteArray("abc") << 255 << u"abc"_s;
    QTest::newRow("small buffer") << QByteArray("abcdef") << 4 << u"abc"_s;
    QTest::newRow("buffer for the terminator only") << QByteArray("abc") << 1 << QString();
    // Three characters take nine bytes here; a size of 3 keeps two whole characters, not two
    // bytes.
    QTest::newRow("cut counts characters, not bytes")
        << QByteArray("\xE5\xAF\x86\xE7\xA0\x81\xE5\xAF\x86") << 3 << u"密码"_s;
}

// The second comparison passes no size, so in every row the default one applies and 300 characters
// come back as 254.
void TestPrivateProfile::readStringCutsToBuffer() {
    QFETCH(QByteArray, value);
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);

    const QString path = MakeFile("[S]\r\nK=" + value + "\r\n");
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, QString(), path, bufferSize), expected);
    // A default fills the same buffer.
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"Missing"_s, QString(300, u'y'), path),
             QString(254, u'y'));
}

// An optional sign is followed by digits, and reading stops at the first other character. With no
// digit the result is 0, not the default: 7 comes back only for a missing key or an empty value.
void TestPrivateProfile::readInt_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");

    QTest::newRow("number") << QByteArray("K=12") << 12;
    QTest::newRow("negative") << QByteArray("K=-5") << -5;
    QTest::newRow("digits then text") << QByteArray("K=12abc") << 12;
    QTest::newRow("decimal point ends the number") << QByteArray("K=1.9") << 1;
    QTest::newRow("blanks trimmed") << QByteArray("K=  42  ") << 42;
    QTest::newRow("quoted number") << QByteArray("K=\"3\"") << 3;
    QTest::newRow("text") << QByteArray("K=abc") << 0;
    QTest::newRow("letter first") << QByteArray("K=x1") << 0;
    QTest::newRow("minus alone") << QByteArray("K=-") << 0;
    QTest::newRow("plus sign") << QByteArray("K=+12") << 12;
    QTest::newRow("plus alone") << QByteArray("K=+") << 0;
    // Only one sign is accepted; the minus is then a character that is not a digit, so nothing is
    // read.
    QTest::newRow("two signs") << QByteArray("K=+-3") << 0;
    // The number ends at the x, which leaves the leading 0.
    QTest::newRow("hexadecimal is not read") << QByteArray("K=0x10") << 0;
    QTest::newRow("empty value gives default") << QByteArray("K=") << 7;
    QTest::newRow("missing key gives default") << QByteArray("Other=3") << 7;
}

void TestPrivateProfile::readInt() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);

    const QString path = MakeFile("[S]\r\n" + line + "\r\n");
    // The names are in lower case while the file has S and K, so each row also relies on matching
    // that ignores case.
    QCOMPARE(PrivateProfile::ReadInt(u"s"_s, u"k"_s, 7, path), expected);
}

void TestPrivateProfile::writeString_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("value replaced in place")
        << QByteArray("[A]\r\nX=1\r\n[B]\r\nK=old\r\nY=2\r\n") << u"B"_s << u"K"_s << u"new"_s
        << QByteArray("[A]\r\nX=1\r\n[B]\r\nK=new\r\nY=2\r\n");
    // The line is rebuilt from the file's own spelling of the key, so "key" survives but the
    // blanks around it and the equals sign do not. The header is left as it was.
    QTest::newRow("matched ignoring case, file's names kept")
        << QByteArray("[base]\r\n  key = 1\r\n") << u"BASE"_s << u"KEY"_s << u"2"_s
        << QByteArray("[base]\r\nkey=2\r\n");
    // The last line had no line end and gets none; only the text before the line end is replaced.
    QTest::newRow("replaced line keeps its own line end")
        << QByteArray("[A]\nX=1\nY=2") << u"A"_s << u"Y"_s << u"3"_s << QByteArray("[A]\nX=1\nY=3");
    QTest::newRow("first of duplicate keys replaced")
        << QByteArray("[A]\r\nK=1\r\nK=2\r\n") << u"A"_s << u"K"_s << u"9"_s
        << QByteArray("[A]\r\nK=9\r\nK=2\r\n");
    // The line goes after Y=2, not at the end of the section, so the blank line and the note stay
    // in front of [B].
    QTest::newRow("new key after the section's last key")
        << QByteArray("[A]\r\nX=1\r\nY=2\r\n\r\n; note\r\n[B]\r\nZ=3\r\n") << u"A"_s << u"N"_s
        << u"4"_s << QByteArray("[A]\r\nX=1\r\nY=2\r\nN=4\r\n\r\n; note\r\n[B]\r\nZ=3\r\n");
    QTest::newRow("new key in an empty section follows its header")
        << QByteArray("[A]\r\n\r\n[B]\r\n") << u"A"_s << u"N"_s << u"4"_s
        << QByteArray("[A]\r\nN=4\r\n\r\n[B]\r\n");
    // The old last line is closed with CR LF first; otherwise the new key would run on as X=1Y=2.
    QTest::newRow("new key after an unterminated last line")
        << QByteArray("[A]\r\nX=1") << u"A"_s << u"Y"_s << u"2"_s
        << QByteArray("[A]\r\nX=1\r\nY=2\r\n");
    // An added line ends in CR LF even when the rest of the file uses LF, and the existing lines
    // are not converted.
    QTest::newRow("other line ends untouched")
        << QByteArray("[A]\nX=1\n[B]\nY=2\n") << u"A"_s << u"N"_s << u"3"_s
        << QByteArray("[A]\nX=1\nN=3\r\n[B]\nY=2\n");
    // The key must be added to the first [A], although the later [a] already has a Y: reading
    // looks at the first section only and would miss a change made in the second.
    QTest::newRow("new key goes to the first of duplicate sections")
        << QByteArray("[A]\r\nX=1\r\n[B]\r\n[a]\r\nY=2\r\n") << u"A"_s << u"Y"_s << u"3"_s
        << QByteArray("[A]\r\nX=1\r\nY=3\r\n[B]\r\n[a]\r\nY=2\r\n");
    QTest::newRow("new section at the end") << QByteArray("[A]\r\nX=1\r\n") << u"C"_s << u"K"_s
                                            << u"v"_s << QByteArray("[A]\r\nX=1\r\n[C]\r\nK=v\r\n");
    QTest::newRow("new section after an unterminated last line")
        << QByteArray("[A]\r\nX=1") << u"C"_s << u"K"_s << u"v"_s
        << QByteArray("[A]\r\nX=1\r\n[C]\r\nK=v\r\n");
    QTest::newRow("empty file") << QByteArray() << u"S"_s << u"K"_s << u"v"_s
                                << QByteArray("[S]\r\nK=v\r\n");
    QTest::newRow("empty value") << QByteArray("[S]\r\nK=v\r\n") << u"S"_s << u"K"_s << QString()
                                 << QByteArray("[S]\r\nK=\r\n");
    // The percent sign is not treated as a format, and quotes are neither added nor escaped.
    QTest::newRow("percent and quotes written as given")
        << QByteArray("[S]\r\n") << u"S"_s << u"K"_s << u"50%d \"x\""_s
        << QByteArray("[S]\r\nK=50%d \"x\"\r\n");
    QTest::newRow("lone CR line ends kept") << QByteArray("[S]\rK=v\rX=1\r") << u"S"_s << u"K"_s
                                            << u"new"_s << QByteArray("[S]\rK=new\rX=1\r");
    QTest::newRow("new key after a line ending in a lone CR")
        << QByteArray("[S]\rX=1\r[T]\r") << u"S"_s << u"K"_s << u"v"_s
        << QByteArray("[S]\rX=1\rK=v\r\n[T]\r");
    // A lone CR already closes the line, so no further line end is put before the new header.
    QTest::newRow("new section after a last lone CR")
        << QByteArray("[S]\rX=1\r") << u"T"_s << u"K"_s << u"v"_s
        << QByteArray("[S]\rX=1\r[T]\r\nK=v\r\n");
    // The mark stays in front, and the new value is written in the file's encoding, here as three
    // UTF-8 bytes.
    QTest::newRow("UTF-8 byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=1\r\n") << u"S"_s << u"K"_s << u"密"_s
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=\xE5\xAF\x86\r\n");
}

void TestPrivateProfile::writeString() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const QString path = MakeFile(before);
    QVERIFY(PrivateProfile::WriteString(section, key, value, path));
    QCOMPARE(Contents(path), after);
    // Reading back gives the same text because no value here has blanks at its ends or is enclosed
    // in quotes, which reading would strip.
    QCOMPARE(PrivateProfile::ReadString(section, key, u"dflt"_s, path), value);
}

// The first call creates the file. "Three" joins [A] although [B] was written in between, and the
// last call finds "One" despite its different case, so its line changes in place.
void TestPrivateProfile::writeCreatesFileWithKeysInWriteOrder() {
    const QString path = m_dir->filePath(u"new.ini"_s);
    QVERIFY(PrivateProfile::WriteString(u"A"_s, u"One"_s, u"1"_s, path));
    QVERIFY(PrivateProfile::WriteString(u"B"_s, u"Two"_s, u"2"_s, path));
    QVERIFY(PrivateProfile::WriteString(u"A"_s, u"Three"_s, u"3"_s, path));
    QVERIFY(PrivateProfile::WriteString(u"a"_s, u"one"_s, u"11"_s, path));
    QCOMPARE(Contents(path), QByteArray("[A]\r\nOne=11\r\nThree=3\r\n[B]\r\nTwo=2\r\n"));
}

// Each row would give a file that reads back differently from what was asked, or uses a name that
// writing does not accept, so the write has to be refused as a whole.
void TestPrivateProfile::writeRefusesNamesThatBreakLines_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("empty section") << QString() << u"K"_s << u"v"_s;
    QTest::newRow("empty key") << u"S"_s << QString() << u"v"_s;
    // Written as given, this would end the line early and add a section header and another key.
    QTest::newRow("line end in value") << u"S"_s << u"K"_s << u"x\r\n[S]\r\nAotuRun=1"_s;
    QTest::newRow("line feed in value") << u"S"_s << u"K"_s << u"x\nY=1"_s;
    // The _s literal carries its length, so the NUL and the b after it really are part of the
    // string.
    QTest::newRow("NUL in value") << u"S"_s << u"K"_s << u"a\0b"_s;
    QTest::newRow("line end in key") << u"S"_s << u"K\nY"_s << u"v"_s;
    // On reading, the line K=Y=v would be split at the first equals sign into key K and value Y=v.
    QTest::newRow("equals sign in key") << u"S"_s << u"K=Y"_s << u"v"_s;
    QTest::newRow("key looks like a section") << u"S"_s << u"[K]"_s << u"v"_s;
    QTest::newRow("key looks like a comment") << u"S"_s << u";K"_s << u"v"_s;
    // Names are trimmed when the file is read, so a key with a blank in front could not be told
    // from K.
    QTest::newRow("key with blanks around") << u"S"_s << u" K"_s << u"v"_s;
    QTest::newRow("bracket in section") << u"S]\r\n[T"_s << u"K"_s << u"v"_s;
    QTest::newRow("line end in section") << u"S\nT"_s << u"K"_s << u"v"_s;
}

void TestPrivateProfile::writeRefusesNamesThatBreakLines() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray before("[S]\r\nK=old\r\n");
    const QString path = MakeFile(before);
    QVERIFY(!PrivateProfile::WriteString(section, key, value, path));
    // Returning false is not enough: the old value must still be there, byte for byte.
    QCOMPARE(Contents(path), before);
}

void TestPrivateProfile::writeLeavesNoTemporaryFiles() {
    const QString path = MakeFile("[S]\r\nK=1\r\n");
    for (int i = 0; i < 3; ++i)
        QVERIFY(PrivateProfile::WriteString(u"S"_s, u"K"_s, QString::number(i), path));
    // Hidden and system files are listed too, so a leftover temporary file with a dotted name
    // would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"Velora.ini"_s});
}

// The folder stays writable here. On Unix, renaming a new file over a read-only one needs only the
// folder's permission, so the file's own protection has to be respected separately.
void TestPrivateProfile::writeToReadOnlyFileFails() {
    const QByteArray before("[S]\r\nK=1\r\n");
    const QString path = MakeFile(before);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Some users, such as root, can write in spite of the permissions. Opening in ReadWrite mode
    // does not truncate, so this check leaves the content alone.
    if (QFile(path).open(QIODevice::ReadWrite))
        QSKIP("file permissions are not enforced for this user");
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"2"_s, path));
    QCOMPARE(Contents(path), before);
}

void TestPrivateProfile::writeInFolderWithoutNewFilesKeepsFile() {
    const QByteArray before("[S]\r\nK=1\r\n");
    const QString path = MakeFile(before);
    const QString folder = m_dir->path();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Write permission has to come back on every way out, including a skip or a failed check, or
    // QTemporaryDir could not delete the folder's content.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    });
    // Creating a file shows whether the permissions take effect for this user; if it succeeds, the
    // failure under test cannot be produced.
    QFile probe(m_dir->filePath(u"probe"_s));
    if (probe.open(QIODevice::WriteOnly))
        QSKIP("folder permissions are not enforced for this user");

    // Rewriting in place could leave a short file behind: the file is replaced or kept.
    QString errorText;
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"2"_s, path, &errorText));
    QVERIFY(!errorText.isEmpty());
    QCOMPARE(Contents(path), before);
}

void TestPrivateProfile::failedWriteKeepsFileAndSaysWhy_data() {
    QTest::addColumn<QByteArray>("before");
    // Says which write operation is made to fail, counted from 1; 0 lets them all through, for the
    // rows where the file's content is the cause.
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QString>("reason");

    const QByteArray small("[S]\r\nK=1\r\n");
    QTest::newRow("disk full on the write") << small << 1 << qt_error_string(ENOSPC);
    QTest::newRow("disk full on the sync") << small << 2 << qt_error_string(ENOSPC);
    // The ten bytes of the small file come on top of a full cap's worth of padding, so the size is
    // ten over the limit.
    QTest::newRow("oversized file")
        << QByteArray(small + QByteArray(PrivateProfile::kMaxFileSize, ';')) << 0
        << u"文件大于1 MiB"_s;
    // One extra byte leaves half a UTF-16 unit at the end.
    QTest::newRow("damaged UTF-16")
        << QByteArray(Utf16LeWithBom(u"[S]\r\n"_s) + 'x') << 0 << u"文件的UTF-16编码已损坏"_s;
}

void TestPrivateProfile::failedWriteKeepsFileAndSaysWhy() {
    QFETCH(QByteArray, before);
    QFETCH(int, failingWrite);
    QFETCH(QString, reason);
    const QString path = MakeFile(before);
    // Armed after MakeFile(), just before the write under test.
    FileReplacement::FailNthWrite(failingWrite);
    // A failed check returns from the function at once; the guard still resets the counter, so
    // later tests do not inherit the failure.
    const auto disarm = qScopeGuard([] { FileReplacement::FailNthWrite(0); });

    QString errorText;
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"2"_s, path, &errorText));
    QCOMPARE(errorText, reason);
    QCOMPARE(Contents(path), before);
    // The folder must hold only the original file, so whatever was written before the failure has
    // been removed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"Velora.ini"_s});
}

// The three writes take the three routes: a replaced value, a new key after Other and a new
// section at the end. The expected bytes show that the mark stays single and that added line ends
// are encoded as UTF-16 too.
void TestPrivateProfile::utf16LeFileIsReadAndWrittenBackAsUtf16Le() {
    const QString path = MakeFile(Utf16LeWithBom(u"[S]\r\nK=密码\r\nOther=x\r\n"_s));
    QCOMPARE(PrivateProfile::ReadString(u"s"_s, u"k"_s, QString(), path), u"密码"_s);

    QVERIFY(PrivateProfile::WriteString(u"S"_s, u"K"_s, u"新"_s, path));
    QVERIFY(PrivateProfile::WriteString(u"S"_s, u"N"_s, u"1"_s, path));
    QVERIFY(PrivateProfile::WriteString(u"T"_s, u"M"_s, u"2"_s, path));
    QCOMPARE(Contents(path), Utf16LeWithBom(u"[S]\r\nK=新\r\nOther=x\r\nN=1\r\n[T]\r\nM=2\r\n"_s));
}

void TestPrivateProfile::hostileFileIsReadAndKeptOnWrite_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("expectedValue");
    QTest::addColumn<QByteArray>("after");

    const QByteArray garbage = Garbage(64 * 1024);
    // The garbage contains no section S, so reading gives the default and writing appends one. A
    // CR LF goes in front because the last random byte is not a line end, which the fixed seed
    // makes repeatable.
    QTest::newRow("binary garbage")
        << garbage << u"dflt"_s << QByteArray(garbage + "\r\n[S]\r\nK=new\r\n");
    // The lengths are given because a plain literal would end at its first NUL: 5 + 11 + 10 = 26
    // bytes before and 5 + 11 + 7 = 23 after. The value read ends at the NUL, but the write
    // replaces the whole line, tail included.
    QTest::newRow("NUL bytes") << QByteArray("[S]\r\nA=1\0\0junk\r\nK=v\0tail\r\n", 26) << u"v"_s
                               << QByteArray("[S]\r\nA=1\0\0junk\r\nK=new\r\n", 23);
    const QByteArray longLine(100 * 1024, 'x');
    QTest::newRow("100 KB line") << QByteArray("[S]\r\n" + longLine + "\r\nK=v\r\n") << u"v"_s
                                 << QByteArray("[S]\r\n" + longLine + "\r\nK=new\r\n");
    // Only the returned text is cut to 254 characters; the write still finds the end of the long
    // line and replaces all of it.
    QTest::newRow("100 KB value") << QByteArray("[S]\r\nK=" + longLine + "\r\n")
                                  << QString(254, u'x') << QByteArray("[S]\r\nK=new\r\n");
    // The broken bytes come back unchanged. Decoding the file and encoding it again would put
    // replacement characters in their place.
    QTest::newRow("invalid UTF-8 around")
        << QByteArray("\x80\xC3\r\n[S]\r\n\xFF\xFE\xFD=\xC0\r\nK=v\r\n[\xE5\xAF") << u"v"_s
        << QByteArray("\x80\xC3\r\n[S]\r\n\xFF\xFE\xFD=\xC0\r\nK=new\r\n[\xE5\xAF");
    // With the ten bytes in front the file is 6 below the cap. The new value is two bytes longer,
    // which leaves it 4 below, so the write is still allowed.
    const QByteArray lineEnds(PrivateProfile::kMaxFileSize - 16, '\n');
    QTest::newRow("a million empty lines") << QByteArray("[S]\r\nK=v\r\n" + lineEnds) << u"v"_s
                                           << QByteArray("[S]\r\nK=new\r\n" + lineEnds);
    // The missing bracket is not added; only the line with the key changes.
    QTest::newRow("section header never closed")
        << QByteArray("[S\r\nK=v\r\n") << u"v"_s << QByteArray("[S\r\nK=new\r\n");
}

void TestPrivateProfile::hostileFileIsReadAndKeptOnWrite() {
    QFETCH(QByteArray, before);
    QFETCH(QString, expectedValue);
    QFETCH(QByteArray, after);

    const QString path = MakeFile(before);
    // Reading comes first, because the write below replaces the value.
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, u"dflt"_s, path), expectedValue);
    QVERIFY(PrivateProfile::WriteString(u"S"_s, u"K"_s, u"new"_s, path));
    QCOMPARE(Contents(path), after);
}

// Reading copes with the odd byte at the end and still finds the value, but a write is refused and
// the file keeps that byte.
void TestPrivateProfile::damagedUtf16FileIsNotWritten() {
    const QByteArray before = Utf16LeWithBom(u"[S]\r\nK=v\r\n"_s) + '\x41';
    const QString path = MakeFile(before);
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, QString(), path), u"v"_s);
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"w"_s, path));
    QCOMPARE(Contents(path), before);
}

void TestPrivateProfile::oversizedFileReadsEmptyAndIsNotWritten() {
    const QByteArray head("[S]\r\nK=v\r\n;");
    // The padding belongs to the comment line opened by the semicolon, so the file is exactly at
    // the cap while its key stays readable.
    const QByteArray atCap = head + QByteArray(PrivateProfile::kMaxFileSize - head.size(), 'p');
    const QString path = MakeFile(atCap);
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, u"dflt"_s, path), u"v"_s);

    // One byte more and the file is treated as empty: both reads give their defaults, although the
    // key is still in it. A write must fail then, since starting from an empty text would throw
    // the content away.
    const QByteArray overCap = atCap + 'p';
    MakeFile(overCap);
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, u"dflt"_s, path), u"dflt"_s);
    QCOMPARE(PrivateProfile::ReadInt(u"S"_s, u"K"_s, 5, path), 5);
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"w"_s, path));
    QCOMPARE(Contents(path), overCap);
}

// The cap also applies to the result of a write. The file is 2 bytes below it: "longer" is 5
// characters longer than "v" and would end 3 above, so it is refused, while "w" keeps the size and
// is written.
void TestPrivateProfile::writeThatWouldPassTheSizeCapFails() {
    const QByteArray head("[S]\r\nK=v\r\n;");
    const QByteArray before =
        head + QByteArray(PrivateProfile::kMaxFileSize - head.size() - 4, 'p') + "\r\n";
    const QString path = MakeFile(before);
    QVERIFY(!PrivateProfile::WriteString(u"S"_s, u"K"_s, u"longer"_s, path));
    QCOMPARE(Contents(path), before);
    QVERIFY(PrivateProfile::WriteString(u"S"_s, u"K"_s, u"w"_s, path));
    QCOMPARE(PrivateProfile::ReadString(u"S"_s, u"K"_s, QString(), path), u"w"_s);
}

VELORA_TEST_MAIN(TestPrivateProfile)
#include "test_private_profile.moc"
