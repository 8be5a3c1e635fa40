#include "core/url_rules.h"
#include "core/xml_document.h"
#include "log_capture.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

enum class RuleFile { Missing, Written, Folder };

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A well-formed rule file of exactly size bytes, padded by a comment.
QByteArray PaddedRuleFile(qint64 size) {
    const QByteArray head = "<UrlRule><homepage url=\"http://big.test\"/><!--";
    const QByteArray tail = "--></UrlRule>";
    return head + QByteArray(size - head.size() - tail.size(), 'p') + tail;
}

const QByteArray kFullRuleFile =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<UrlRule>\n"
    "  <ButtonUrl>\n"
    "    <hall url='http://site.test/hall'/>\n"
    "    <!-- the ranking page follows -->\n"
    "    <rank URL='http://site.test/rank'/>\n"
    "    stray text\n"
    "    <?note ignored?>\n"
    "    <family Url='http://site.test/family' name='not an address'/>\n"
    "    <nourl name='adds nothing'/>\n"
    "    <center url='http://site.test/center'/>\n"
    "    <pay url='http://site.test/pay'/>\n"
    "    <service url='http://site.test/service'/>\n"
    "  </ButtonUrl>\n"
    "  <hallurl></hallurl>\n"
    "  <pages>\n"
    "    <deeper>\n"
    "      <roomurl><a url='/room/'/><b url='/live/'/></roomurl>\n"
    "    </deeper>\n"
    "  </pages>\n"
    "  <HomePage url='http://site.test'/>\n"
    "  <homepage url='http://ignored.test'/>\n"
    "  <sechomepage url='http://www.site.test' URL='http://WWW.site.test'/>\n"
    "  <loginok URL='http://site.test/ok'/>\n"
    "  <loginerr url='http://site.test/err?msg=%E4%BD%A0'/>\n"
    "  <logout url='http://site.test/logout.php'/>\n"
    "  <loginmonitorurl>no attribute</loginmonitorurl>\n"
    "</UrlRule>\n";

} // namespace

Q_DECLARE_METATYPE(RuleFile)

class TestUrlRules final : public QObject {
    Q_OBJECT

private slots:
    void init();

    void findNode_data();
    void findNode();
    void findNodeWithinList();
    void loadSizeLimit_data();
    void loadSizeLimit();
    void loadSaveRoundTrip();
    void nestingLimit_data();
    void nestingLimit();
    void savedDocumentSaysItIsUtf8();
    void saveFailures_data();
    void saveFailures();
    void loadXmlAndClear();
    void failedLoadDropsEarlierDocument();

    void loadUrlRules();
    void loadUrlRulesTwiceDoesNotAccumulate();
    void loadUrlRulesFailures_data();
    void loadUrlRulesFailures();

private:
    QString RuleFilePath() const { return m_dir->filePath(u"UrlRule.xml"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUrlRules::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestUrlRules::findNode_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("foundId"); // empty: nothing found

    QTest::newRow("nested at any depth")
        << u"<r><a><b><c><homepage id='deep'/></c></b></a></r>"_s << u"homepage"_s << u"deep"_s;
    QTest::newRow("element name case ignored")
        << u"<r><HomePage id='1'/></r>"_s << u"homepage"_s << u"1"_s;
    QTest::newRow("searched name case ignored")
        << u"<r><homepage id='1'/></r>"_s << u"HOMEPAGE"_s << u"1"_s;
    QTest::newRow("searched name trimmed")
        << u"<r><homepage id='1'/></r>"_s << u" \thomepage "_s << u"1"_s;
    QTest::newRow("depth first, not breadth first")
        << u"<r><a><homepage id='nested-first'/></a><homepage id='shallow-later'/></r>"_s
        << u"homepage"_s << u"nested-first"_s;
    QTest::newRow("climbs back out of a deep subtree")
        << u"<r><a><b><c/></b><d/></a><homepage id='after'/></r>"_s << u"homepage"_s << u"after"_s;
    QTest::newRow("document element never matches")
        << u"<homepage id='root'/>"_s << u"homepage"_s << QString();
    QTest::newRow("below a document element of the same name")
        << u"<homepage id='root'><homepage id='child'/></homepage>"_s << u"homepage"_s
        << u"child"_s;
    QTest::newRow("longer name does not match")
        << u"<r><homepagex id='1'/></r>"_s << u"homepage"_s << QString();
    QTest::newRow("missing") << u"<r><homepage id='1'/></r>"_s << u"webhelp"_s << QString();
    QTest::newRow("empty name") << u"<r><homepage id='1'/></r>"_s << QString() << QString();
    QTest::newRow("blank name") << u"<r><homepage id='1'/></r>"_s << u"  "_s << QString();
    QTest::newRow("text that does not parse")
        << u"<r><homepage id='1'>"_s << u"homepage"_s << QString();
}

void TestUrlRules::findNode() {
    QFETCH(QString, xml);
    QFETCH(QString, name);
    QFETCH(QString, foundId);

    XmlDocument op;
    op.LoadXml(xml);
    const QDomNode node = op.FindNode(name);
    if (foundId.isEmpty())
        QVERIFY(node.isNull());
    else
        QCOMPARE(node.toElement().attribute(u"id"_s), foundId);
}

void TestUrlRules::findNodeWithinList() {
    XmlDocument op;
    op.LoadXml(u"<root><url>outside</url><Result><rid>7</rid><info><URL>http://h/room/7</URL>"
               u"</info></Result></root>"_s);

    QCOMPARE(op.FindNode(u"url"_s).toElement().text(), u"outside"_s);
    const QDomNode result = op.FindNode(u"result"_s);
    QVERIFY(!result.isNull());
    const QDomNodeList children = result.childNodes();
    // The listed nodes themselves are candidates, unlike the document element.
    QCOMPARE(op.FindNode(u"rid"_s, children).toElement().text(), u"7"_s);
    QCOMPARE(op.FindNode(u"url"_s, children).toElement().text(), u"http://h/room/7"_s);
    QVERIFY(op.FindNode(u"root"_s, children).isNull());
    QVERIFY(op.FindNode(u""_s, children).isNull());
}

void TestUrlRules::loadSizeLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("loaded");

    QTest::newRow("at the limit") << XmlDocument::kMaxFileSize << 1;
    QTest::newRow("one byte over") << XmlDocument::kMaxFileSize + 1 << 0;
}

void TestUrlRules::loadSizeLimit() {
    QFETCH(qint64, size);
    QFETCH(int, loaded);

    WriteFile(RuleFilePath(), PaddedRuleFile(size));
    XmlDocument op;
    QCOMPARE(op.Load(RuleFilePath()), loaded);
    QCOMPARE(op.FindNode(u"homepage"_s).isNull(), loaded == 0);
}

void TestUrlRules::loadSaveRoundTrip() {
    WriteFile(RuleFilePath(), "<update><version>3</version><description>星幕秀场 新版</description>"
                              "</update>");
    XmlDocument op;
    QVERIFY(op.Load(RuleFilePath()));
    QVERIFY(op.XmlText().contains(u"<version>3</version>"_s));
    QVERIFY(op.XmlText().contains(u"星幕秀场 新版"_s));

    const QString copy = m_dir->filePath(u"copy.xml"_s);
    QVERIFY(op.Save(copy));

    XmlDocument reloaded;
    QVERIFY(reloaded.Load(copy));
    QCOMPARE(reloaded.FindNode(u"description"_s).toElement().text(), u"星幕秀场 新版"_s);
    QCOMPARE(reloaded.FindNode(u"version"_s).toElement().text(), u"3"_s);
}

void TestUrlRules::nestingLimit_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("at the limit") << XmlDocument::kMaxDepth << true;
    QTest::newRow("one deeper") << XmlDocument::kMaxDepth + 1 << false;
    // Parsed whole, this would take minutes and its saving would overflow the stack.
    QTest::newRow("hundreds of thousands deep") << 200'000 << false;
}

void TestUrlRules::nestingLimit() {
    QFETCH(int, depth);
    QFETCH(bool, loaded);
    const QString xml =
        u"<a>"_s.repeated(depth - 1) + u"<version>3</version>"_s + u"</a>"_s.repeated(depth - 1);
    LogCapture log;

    XmlDocument fromText;
    fromText.LoadXml(xml);
    WriteFile(RuleFilePath(), xml.toUtf8());
    XmlDocument fromFile;

    QCOMPARE(fromFile.Load(RuleFilePath()), loaded);
    QCOMPARE(fromText.FindNode(u"version"_s).isNull(), !loaded);
    QCOMPARE(log.Lines().size(), loaded ? 0 : 2);
}

// The document is held as text and written as UTF-8; a declaration of another encoding kept in
// the file would make the next start read other characters.
void TestUrlRules::savedDocumentSaysItIsUtf8() {
    XmlDocument reply;
    reply.LoadXml(
        u"<?xml version=\"1.0\" encoding=\"GBK\"?><update><file>说明.txt</file></update>"_s);
    const QString saved = m_dir->filePath(u"update.xml"_s);
    QVERIFY(reply.Save(saved));

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine().startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    XmlDocument reloaded;
    QVERIFY(reloaded.Load(saved));
    QCOMPARE(reloaded.FindNode(u"file"_s).toElement().text(), u"说明.txt"_s);
}

void TestUrlRules::saveFailures_data() {
    QTest::addColumn<QString>("xml"); // empty: nothing loaded
    QTest::addColumn<QString>("target");

    QTest::newRow("nothing loaded") << QString() << u"out.xml"_s;
    QTest::newRow("text that did not parse") << u"<a><b></a>"_s << u"out.xml"_s;
    QTest::newRow("folder is a file") << u"<a/>"_s << u"plain/out.xml"_s;
}

void TestUrlRules::saveFailures() {
    QFETCH(QString, xml);
    QFETCH(QString, target);

    WriteFile(m_dir->filePath(u"plain"_s), "a file, not a folder");
    XmlDocument op;
    op.LoadXml(xml);
    QVERIFY(!op.Save(m_dir->filePath(target)));
    QVERIFY(!QFile::exists(m_dir->filePath(target)));
}

void TestUrlRules::loadXmlAndClear() {
    const QString first = u"<r><homepage id='1'/></r>"_s;
    XmlDocument op;
    op.LoadXml(first);
    QCOMPARE(op.XmlText(), first);

    op.LoadXml(QString());
    QCOMPARE(op.XmlText(), first);
    QVERIFY(!op.FindNode(u"homepage"_s).isNull());

    const QString broken = u"<r><homepage id='2'>"_s;
    op.LoadXml(broken);
    QCOMPARE(op.XmlText(), broken);
    QVERIFY(op.FindNode(u"homepage"_s).isNull());

    op.LoadXml(first);
    op.Clear();
    QVERIFY(op.XmlText().isEmpty());
    QVERIFY(op.FindNode(u"homepage"_s).isNull());
}

void TestUrlRules::failedLoadDropsEarlierDocument() {
    XmlDocument op;
    op.LoadXml(u"<r><homepage id='1'/></r>"_s);
    QVERIFY(!op.Load(m_dir->filePath(u"missing.xml"_s)));
    QVERIFY(op.FindNode(u"homepage"_s).isNull());
    QVERIFY(op.XmlText().isEmpty());
}

void TestUrlRules::loadUrlRules() {
    WriteFile(RuleFilePath(), kFullRuleFile);
    QVERIFY(LoadUrlRules(m_dir->filePath(u"UrlRule.xml"_s)));

    const UrlRules& rules = TheUrlRules();
    const QStringList buttons = {
        u"http://site.test/hall"_s,   u"http://site.test/rank"_s, u"http://site.test/family"_s,
        u"http://site.test/center"_s, u"http://site.test/pay"_s,  u"http://site.test/service"_s,
    };
    QCOMPARE(rules.buttonurl, buttons);
    QCOMPARE(rules.hallurl, QStringList());
    QCOMPARE(rules.taburl, QStringList());
    QCOMPARE(rules.roomurl, (QStringList{u"/room/"_s, u"/live/"_s}));
    QCOMPARE(rules.homepage, u"http://site.test"_s);
    // Differently cased duplicates are taken in name order, so "url" overwrites "URL".
    QCOMPARE(rules.sechomepage, u"http://www.site.test"_s);
    QCOMPARE(rules.loginok, u"http://site.test/ok"_s);
    QCOMPARE(rules.loginerr, u"http://site.test/err?msg=%E4%BD%A0"_s);
    QCOMPARE(rules.logout, u"http://site.test/logout.php"_s);
    QCOMPARE(rules.webhelp, QString());
    QCOMPARE(rules.loginmonitorurl, QString());
}

void TestUrlRules::loadUrlRulesTwiceDoesNotAccumulate() {
    WriteFile(RuleFilePath(), kFullRuleFile);
    QVERIFY(LoadUrlRules(m_dir->filePath(u"UrlRule.xml"_s)));
    QVERIFY(LoadUrlRules(m_dir->filePath(u"UrlRule.xml"_s)));
    QCOMPARE(TheUrlRules().buttonurl.size(), 6);
    QCOMPARE(TheUrlRules().roomurl.size(), 2);
}

void TestUrlRules::loadUrlRulesFailures_data() {
    QTest::addColumn<RuleFile>("shape");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("missing file") << RuleFile::Missing << QByteArray();
    QTest::newRow("not XML") << RuleFile::Written << QByteArray("homepage=http://site.test");
    QTest::newRow("unclosed element")
        << RuleFile::Written << QByteArray("<UrlRule><homepage url='x'>");
    QTest::newRow("empty file") << RuleFile::Written << QByteArray();
    QTest::newRow("huge file") << RuleFile::Written
                               << PaddedRuleFile(XmlDocument::kMaxFileSize + 1);
    QTest::newRow("folder in its place") << RuleFile::Folder << QByteArray();
}

void TestUrlRules::loadUrlRulesFailures() {
    QFETCH(RuleFile, shape);
    QFETCH(QByteArray, content);

    if (shape == RuleFile::Folder)
        QVERIFY(QDir().mkpath(RuleFilePath()));
    else if (shape == RuleFile::Written)
        WriteFile(RuleFilePath(), content);

    TheUrlRules() = UrlRules();
    TheUrlRules().homepage = u"http://kept.test"_s;
    TheUrlRules().buttonurl = {u"http://kept.test/hall"_s};

    QVERIFY(!LoadUrlRules(m_dir->filePath(u"UrlRule.xml"_s)));
    QCOMPARE(TheUrlRules().homepage, u"http://kept.test"_s);
    QCOMPARE(TheUrlRules().buttonurl, QStringList{u"http://kept.test/hall"_s});
}

VELORA_TEST_MAIN(TestUrlRules)
#include "test_url_rules.moc"
