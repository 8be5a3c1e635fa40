/*
 * Asks the update server for a newer version and installs what it offers. CheckUpdate loads the
 * current version, fetches the reply, reads the installed file list and only then parses the
 * reply, because IsUpToDate measures entries against that version and list. Parsing leaves either
 * one installer or a set of files in m_fields.updateList. The installer road starts the downloaded
 * program and ends the process; the file road copies each download into place. The new version is
 * recorded only after the installer has started or every copy has succeeded.
 */
#include "update_check.h"

#include "app/app_paths.h"
#include "app/configuration_loader.h"
#include "app/log.h"
#include "app/utilities.h"
#include "app/velora_config.h"
#include "app/xml_op.h"
#include "net/http_exchange.h"
#include "net/update_dlg.h"
#include "net/update_folder.h"
#include "net/update_signature.h"
#include "skin/msg_box.h"

#include <QDomElement>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Replies read as text stay below this size.
constexpr qint64 kMaxReplySize = 4 * 1024 * 1024;
// A version must exceed the recorded file's by more than this to count as newer, or the
// program's own version by more than kProgramThreshold.
constexpr double kFileThreshold = 0.00999;
constexpr double kProgramThreshold = 0.0099;

const QString kAbortText = u"软件升级下载被中止，请检查您的 Internet 连接。\n"
                           u"在线升级检查将在下次您使用星幕秀场时继续。"_s;

QString Version(double version) {
    return QString::asprintf("%6.4f", version);
}

// A failed read leaves the loop just as the end of the file does, so the last line asks for the
// error before committing. Every return before the commit lets QSaveFile discard its temporary
// file, and the old target stays intact.
bool CopyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || !CreateDirectories(target))
        return false;
    // Written beside the target and renamed over it: a running program file can be replaced.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    qint64 read = 0;
    while ((read = in.read(buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, read) != read)
            return false;
    }
    return in.error() == QFileDevice::NoError && out.commit();
}

} // namespace

CUpdateCheck::CUpdateCheck(UpdateFields fields, QByteArray publicKey)
    : m_fields(fields)
    , m_publicKey(std::move(publicKey)) {}

// Returns -1 when no usable reply came, otherwise 0, even if nothing was newer, the user declined
// or the download failed.
int CUpdateCheck::CheckUpdate() {
    LoadVersion(m_fields.currentVersion);
    QString reply;
    if (!AskServer(reply))
        return -1;
    if (reply.isEmpty()) {
        WriteLine(u"检查软件更新，没有数据回应"_s);
        return -1;
    }
    // Not fatal: with an empty list IsUpToDate falls back to the program's own version.
    if (!LoadFileList(AppPaths::ProgramFolder(), m_fields.installedList))
        WriteLine(u"检查软件更新，读取当前文件信息失败"_s);

    m_fields.installerFlag = 0;
    ParseUpdateReply(reply);
    if (m_fields.installerFlag)
        TakeInstallerRoad();
    else if (!m_fields.updateList.empty())
        TakeFileRoad();

    // ParseUpdateReply appends without clearing first, so entries left here would join those of
    // the next check.
    m_fields.updateList.clear();
    m_fields.installedList.clear();
    return 0;
}

bool CUpdateCheck::AskServer(QString& reply) {
    const CVeloraConfig& config = CVeloraConfig::Instance();
    ExchangeRequest request;
    request.kind = ExchangeKind::UpdateCheck;
    request.host = config.m_updateServer;
    // The version goes out with four decimals, so 1.2 is sent as "?v=1.2000".
    request.objectPath = (config.m_webPage + u"?v="_s + Version(m_fields.currentVersion)).toLower();
    request.referrer = (u"http://"_s + request.host + u'/' + request.objectPath).toLower();
    request.maxBodySize = kMaxReplySize;
    const ExchangeReply answer = RunExchange(request);
    if (!answer.ok)
        return false;
    // With a key set, the signature is checked over the raw body, before ReplyText converts the
    // bytes to another encoding.
    if (!m_publicKey.isEmpty() &&
        !IsSignedBy(answer.body, answer.Header("X-Velora-Signature"), m_publicKey)) {
        WriteLine(u"检查软件更新，回应的签名无效"_s);
        return false;
    }
    reply = ReplyText(answer.body);
    return true;
}

void CUpdateCheck::ParseUpdateReply(const QString& reply) {
    CXMLOp& document = m_fields.updateDocument;
    document.LoadXml(reply);
    // A missing or unreadable version becomes 0, which is not newer than a current version of 0 or
    // above.
    m_fields.newVersion = document.FindNode(u"version"_s).toElement().text().toDouble();
    if (m_fields.newVersion <= m_fields.currentVersion)
        return;

    UpdateFileList& list = m_fields.updateList;
    const QDomNode files = document.FindNode(u"filepath"_s);
    for (QDomNode child = files.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        std::unique_ptr<_tagUpdaeFileStruct> entry = ReadUpdateEntry(child.toElement());
        if (entry->type == 0)
            m_fields.installerFlag = 1;
        // Type 0 marks an installer. One that is up to date resets the flag and the scan goes on
        // with the next entry; a newer one ends the scan. For file A, newer installer, file B, the
        // list ends up holding the installer alone and B is never read.
        if (m_fields.installerFlag) {
            if (IsUpToDate(*entry)) {
                m_fields.installerFlag = 0;
                continue;
            }
            // A newer installer replaces everything listed before it.
            list.clear();
            list.push_back(std::move(entry));
            return;
        }
        if (!IsUpToDate(*entry))
            list.push_back(std::move(entry));
    }
}

bool CUpdateCheck::IsUpToDate(const _tagUpdaeFileStruct& entry) const {
    const UpdateFileList& installed = m_fields.installedList;
    if (installed.empty())
        return entry.version - m_fields.currentVersion <= kProgramThreshold;
    // Path, type and version must all match in one record. A file without a record counts as
    // outdated, while an offered version below the recorded one gives a negative difference and
    // counts as up to date.
    for (const auto& recorded : installed) {
        if (recorded->despath.compare(entry.despath, Qt::CaseInsensitive) == 0 &&
            recorded->type == entry.type && entry.version - recorded->version <= kFileThreshold)
            return true;
    }
    return false;
}

void CUpdateCheck::TakeInstallerRoad() {
    const QString question = u"检测到星幕秀场软件的最新版本为 %1，当前版本为 %2。\n\n"
                             u"您是否需要立即下载新版本?"_s.arg(Version(m_fields.newVersion),
                                                                Version(m_fields.currentVersion));
    WriteLine(question);
    if (MsgBox(u"软件升级"_s, question, 65) != MsgBoxResult::kOk)
        return;
    CUpdateDlg download(m_fields.updateList, !m_publicKey.isEmpty());
    if (download.exec() != CImgDlg::kIdOk) {
        MsgBox(u"秀场提示"_s, kAbortText, 64);
        WriteLine(kAbortText);
        return;
    }
    if (MsgBox(u"秀场提示"_s,
               u"软件升级下载成功，您是否想现在升级星幕秀场吗?\n"
               u"如果您选择升级，星幕秀场将立即退出并运行升级程序。"_s,
               65) != MsgBoxResult::kOk)
        return;
    if (m_fields.updateList.empty() || !m_fields.updateList.front()) {
        WriteLine(u"无法找到更新文件"_s);
        return;
    }
    StartInstaller(LocalUpdateFile(*m_fields.updateList.front()));
}

void CUpdateCheck::StartInstaller(const QString& path) {
    // The downloaded file may lack the execute permission, so it is added for the owner before the
    // start.
    const bool runnable = !path.isEmpty() && QFile::setPermissions(path, QFile::permissions(path) |
                                                                             QFileDevice::ExeOwner);
    if (!runnable || !QProcess::startDetached(path, {})) {
        WriteLine(u"启动更新文件失败！"_s);
        return;
    }
    // Saved only after a successful start, and before the exit, since _Exit runs no destructors or
    // exit handlers that could still write it.
    m_fields.currentVersion = m_fields.newVersion;
    SaveVersion(m_fields.currentVersion);
    // The installer replaces this program: end at once, without any further step.
    std::_Exit(0);
}

void CUpdateCheck::TakeFileRoad() {
    CUpdateDlg download(m_fields.updateList, !m_publicKey.isEmpty());
    if (download.exec() != CImgDlg::kIdOk) {
        WriteLine(kAbortText);
        return;
    }
    bool failed = false;
    // One failure does not stop the loop: the remaining files are still copied, so a failed update
    // can leave some files new and others old.
    for (const auto& entry : m_fields.updateList) {
        if (!entry) {
            WriteLine(u"无法找到更新文件"_s);
            failed = true;
        } else if (!CopyIntoPlace(*entry)) {
            failed = true;
        }
    }
    // With any failure the next start offers the same update again.
    if (!failed)
        RecordNewVersion();
}

bool CUpdateCheck::CopyIntoPlace(const _tagUpdaeFileStruct& entry) const {
    const QString source = LocalUpdateFile(entry);
    const QString target = InstallTarget(entry);
    // An empty target means the entry's path was refused, so this test comes before anything is
    // written.
    if (target.isEmpty()) {
        WriteLine(u"更新文件目标路径超出安装目录，已拒绝：%1"_s.arg(entry.despath));
        return false;
    }
    // The same message covers a missing download and a copy that failed.
    if (source.isEmpty() || !CopyFile(source, target)) {
        WriteLine(u"无法找到更新文件:%1"_s.arg(source));
        return false;
    }
    return true;
}

// The version is saved before the reply document; if writing the document fails, that is only
// logged and the new version stands.
void CUpdateCheck::RecordNewVersion() {
    m_fields.currentVersion = m_fields.newVersion;
    SaveVersion(m_fields.currentVersion);
    const QString path = AppPaths::ProgramFolder() + u"/update.xml"_s;
    if (!m_fields.updateDocument.Save(path))
        WriteLine(u"保存文件失败：%1"_s.arg(path));
}
