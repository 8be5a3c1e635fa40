/*
 * Runs one update check, from asking the server to recording the result. CheckUpdate sends the
 * known version, has the reply's signature and expiry tested when a key is set, and lets
 * ParseUpdateReply turn it into a list of newer files. That list goes down one of two roads: an
 * installer is downloaded and started, or plain files are downloaded and copied over the installed
 * ones. The steps share the UpdateState given to the constructor, so order matters: currentVersion
 * and the installed list have to be loaded before the reply is parsed.
 */
#include "update/update_check.h"

#include "core/app_paths.h"
#include "core/log.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "core/xml_document.h"
#include "net/http_exchange.h"
#include "platform/file_replacement.h"
#include "skin/msg_box.h"
#include "update/installed_version.h"
#include "update/update_dialog.h"
#include "update/update_folder.h"
#include "update/update_signature.h"

#include <QDateTime>
#include <QDomElement>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Replies read as text stay below this size.
constexpr qint64 kMaxReplySize = 4 * 1024 * 1024;
// A version must exceed the recorded file's by more than this to count as newer, or the
// program's own version by more than kProgramThreshold.
constexpr double kFileThreshold = 0.00999;
// Both thresholds lie just under 0.01, so a step of one hundredth counts even when binary rounding
// shrinks the difference: 2.01 - 2.00 comes out slightly below 0.01 and is still newer, while
// 2.005 against 2.00 is not.
constexpr double kProgramThreshold = 0.0099;

const QString kAbortText = u"软件升级下载被中止，请检查您的 Internet 连接。\n"
                           u"在线升级检查将在下次您使用"_s +
                           ProgramName() + u"时继续。"_s;

const QString kCancelText = u"软件升级下载已取消，下次启动时将再次检查更新"_s;

// Four decimals, for the log, the message boxes and the server query alike: 1.5 gives 1.5000.
QString Version(double version) {
    return QString::asprintf("%6.4f", version);
}

// Whether the document names an expiry that is still ahead.
bool IsCurrent(const QByteArray& body) {
    XmlDocument document;
    document.LoadXml(ReplyText(body));
    const QString text = document.FindNode(u"expires"_s).toElement().text().trimmed();
    // The text needs its Z or offset, because Qt reads an ISO date without one as local time. A
    // missing or malformed date is invalid and counts as expired.
    const QDateTime expires = QDateTime::fromString(text, Qt::ISODate);
    return expires.isValid() && QDateTime::currentDateTimeUtc() < expires;
}

// Written beside the target and renamed over it: a running program file can be replaced, and
// a copy that fails on the way leaves the target as it was.
bool CopyInto(QFile& source, const QString& target, QString& errorText) {
    if (!CreateDirectories(target)) {
        errorText = u"无法创建目录"_s;
        return false;
    }
    FileReplacement out(target);
    bool written = out.Open();
    char buffer[64 * 1024];
    qint64 read = 0;
    while (written && (read = source.read(buffer, sizeof buffer)) > 0)
        written = out.Write(QByteArrayView(buffer, read));
    // A read error ends the loop just as the end of the file does, so error() has to tell them
    // apart. Returning before Commit keeps a truncated copy from replacing the target.
    if (written && source.error() != QFileDevice::NoError) {
        errorText = source.errorString();
        return false;
    }
    if (!written || !out.Commit()) {
        errorText = out.ErrorText();
        return false;
    }
    return true;
}

} // namespace

// The state is held by reference and must outlive this object.
UpdateCheck::UpdateCheck(UpdateState& state, QByteArray publicKey)
    : m_state(state)
    , m_publicKey(std::move(publicKey)) {}

int UpdateCheck::CheckUpdate() {
    // Has to come first: the version goes into the server query and decides whether the reply
    // offers anything newer. If it cannot be read, the value already in the state stands.
    LoadVersion(m_state.currentVersion);
    QString reply;
    if (!AskServer(reply))
        return -1;
    if (reply.isEmpty()) {
        WriteLine(u"检查软件更新，没有数据回应"_s);
        return -1;
    }
    // A failure here does not end the check. With an empty installed list, IsUpToDate measures the
    // entries against the program's own version instead.
    if (!LoadFileList(AppPaths::InstalledFileList(), m_state.installedList))
        WriteLine(u"检查软件更新，读取当前文件信息失败"_s);

    // ParseUpdateReply tests this flag for plain files too, so a 1 left from an earlier check
    // would make the first of them count as an installer.
    m_state.installerFlag = 0;
    ParseUpdateReply(reply);
    const QString notInstalled = m_state.updateList.empty() ? QString() : WhyNotInstalled();
    if (!notInstalled.isEmpty())
        WriteLine(u"检测到新版本 %1，%2"_s.arg(Version(m_state.newVersion), notInstalled));
    else if (m_state.installerFlag)
        TakeInstallerRoad();
    else if (!m_state.updateList.empty())
        TakeFileRoad();

    m_state.updateList.clear();
    m_state.installedList.clear();
    return 0;
}

QString UpdateCheck::WhyNotInstalled() const {
    if (!AppPaths::KeepsStateInProgramTree())
        return u"程序目录不可写，更新由软件包管理器安装"_s;
    if (m_publicKey.isEmpty())
        return u"本版本没有更新签名密钥，不自动更新"_s;
    return {};
}

bool UpdateCheck::AskServer(QString& reply) {
    const Settings& config = Settings::Instance();
    ExchangeRequest request;
    request.kind = ExchangeKind::UpdateCheck;
    request.host = config.m_updateServer;
    request.secure = config.m_updateUseHttps != 0;
    // The whole path is lower-cased, query included: a page named Up/Check.xml at version 1.5
    // becomes up/check.xml?v=1.5000.
    request.objectPath = (config.m_webPage + u"?v="_s + Version(m_state.currentVersion)).toLower();
    request.referrer =
        ((request.secure ? u"https://"_s : u"http://"_s) + request.host + u'/' + request.objectPath)
            .toLower();
    request.maxBodySize = kMaxReplySize;
    const ExchangeReply answer = RunExchange(request);
    // The signature is checked over the raw bytes, before they are decoded to text. IsTrusted logs
    // its own reason for a refusal.
    if (!answer.ok || !IsTrusted(answer.body, answer.Header("X-Velora-Signature")))
        return false;
    reply = ReplyText(answer.body);
    return true;
}

// Without a key nothing is installed, so there is nothing to trust.
bool UpdateCheck::IsTrusted(const QByteArray& body, const QByteArray& signature) const {
    // An empty body passes as well, so that CheckUpdate reports it as no data rather than as a bad
    // signature.
    if (m_publicKey.isEmpty() || body.isEmpty())
        return true;
    // The signature comes before the expiry: until it holds, the date in the document proves
    // nothing, and the body is not parsed.
    if (!IsSignedBy(body, signature, m_publicKey)) {
        WriteLine(u"检查软件更新，回应的签名无效"_s);
        return false;
    }
    if (!IsCurrent(body)) {
        WriteLine(u"检查软件更新，回应已过期或没有有效期"_s);
        return false;
    }
    return true;
}

void UpdateCheck::ParseUpdateReply(const QString& reply) {
    // Parsed into the state rather than a local, because RecordNewVersion later saves this same
    // document as the installed file list.
    XmlDocument& document = m_state.updateDocument;
    document.LoadXml(reply);
    m_state.newVersion = document.FindNode(u"version"_s).toElement().text().toDouble();
    if (m_state.newVersion <= m_state.currentVersion)
        return;

    UpdateFileList& list = m_state.updateList;
    const QDomNode files = document.FindNode(u"filepath"_s);
    for (QDomNode child = files.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        std::unique_ptr<UpdateFileEntry> entry = ReadUpdateEntry(child.toElement());
        if (entry->type == 0)
            m_state.installerFlag = 1;
        // For a newer plain file A, then an installer B, then a file C: if B is newer, the list
        // ends up holding B alone and C is not read. If B is up to date, the flag drops back to 0,
        // A stays listed and C is judged as a plain file.
        if (m_state.installerFlag) {
            if (IsUpToDate(*entry)) {
                m_state.installerFlag = 0;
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

bool UpdateCheck::IsUpToDate(const UpdateFileEntry& entry) const {
    const UpdateFileList& installed = m_state.installedList;
    if (installed.empty())
        return entry.version - m_state.currentVersion <= kProgramThreshold;
    // One recorded entry with the same path, the same type and a close enough version suffices. A
    // file with no such record, or one whose type changed, is therefore downloaded.
    for (const auto& recorded : installed) {
        if (recorded->despath.compare(entry.despath, Qt::CaseInsensitive) == 0 &&
            recorded->type == entry.type && entry.version - recorded->version <= kFileThreshold)
            return true;
    }
    return false;
}

void UpdateCheck::TakeInstallerRoad() {
    const QString question =
        u"检测到%1软件的最新版本为 %2，当前版本为 %3。\n\n"
        u"您是否需要立即下载新版本?"_s.arg(ProgramName(), Version(m_state.newVersion),
                                           Version(m_state.currentVersion));
    WriteLine(question);
    if (MsgBox(u"软件升级"_s, question, MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconInformation) !=
        MsgBoxResult::kOk)
        return;
    UpdateDialog download(m_state.updateList);
    const int result = download.exec();
    if (result == UpdateDialog::kIdCancelledByUser) {
        WriteLine(kCancelText);
        return;
    }
    // A file that could not be stored is logged as such: the connection is not to blame.
    if (result == UpdateDialog::kIdNotWritten)
        return;
    if (result != SkinnedDialog::kIdOk) {
        MsgBox(u"秀场提示"_s, kAbortText, MsgBoxFlags::kIconInformation);
        WriteLine(kAbortText);
        return;
    }
    if (MsgBox(u"秀场提示"_s,
               u"软件升级下载成功，您是否想现在升级%1吗?\n"
               u"如果您选择升级，%1将立即退出并运行升级程序。"_s.arg(ProgramName()),
               MsgBoxFlags::kOkCancel | MsgBoxFlags::kIconInformation) != MsgBoxResult::kOk)
        return;
    if (m_state.updateList.empty() || !m_state.updateList.front()) {
        WriteLine(u"无法找到更新文件"_s);
        return;
    }
    // The download lower-cased srcpath before storing the file, and the local name is derived from
    // that field, so the path is worked out only now.
    StartInstaller(LocalUpdateFile(*m_state.updateList.front()));
}

void UpdateCheck::StartInstaller(const QString& path) {
    // The download is written as an ordinary file, so the owner's execute permission is added
    // before the start. An empty path, given when the name would leave the update folder, stops
    // here.
    const bool runnable = !path.isEmpty() && QFile::setPermissions(path, QFile::permissions(path) |
                                                                             QFileDevice::ExeOwner);
    if (!runnable || !QProcess::startDetached(path, {})) {
        WriteLine(u"启动更新文件失败！"_s);
        return;
    }
    // Recorded once the installer has started, since the process ends right after; a failed start
    // has already returned and keeps the old version.
    m_state.currentVersion = m_state.newVersion;
    SaveVersion(m_state.currentVersion);
    // The installer replaces this program: end at once, without any further step.
    std::_Exit(0);
}

void UpdateCheck::TakeFileRoad() {
    UpdateDialog download(m_state.updateList);
    const int result = download.exec();
    if (result == UpdateDialog::kIdCancelledByUser) {
        WriteLine(kCancelText);
        return;
    }
    // Copying begins only when the whole list has arrived with the right sizes and hashes, so a
    // broken download leaves the installed files untouched.
    if (result != SkinnedDialog::kIdOk) {
        if (result != UpdateDialog::kIdNotWritten)
            WriteLine(kAbortText);
        return;
    }
    bool failed = false;
    for (const auto& entry : m_state.updateList) {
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

bool UpdateCheck::CopyIntoPlace(const UpdateFileEntry& entry) const {
    const QString source = LocalUpdateFile(entry);
    const QString target = InstallTarget(entry);
    // InstallTarget gives an empty path when despath could leave the install root, as ..\bin\a.dll
    // would.
    if (target.isEmpty()) {
        WriteLine(u"更新文件目标路径超出安装目录，已拒绝：%1"_s.arg(entry.despath));
        return false;
    }
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        WriteLine(u"无法找到更新文件:%1"_s.arg(source));
        return false;
    }
    QString errorText;
    if (!CopyInto(in, target, errorText)) {
        WriteLine(u"创建文件%1失败：%2"_s.arg(target, errorText));
        return false;
    }
    return true;
}

// The saved document becomes the list that LoadFileList reads at the next check, so later offers
// are compared file by file with this update.
void UpdateCheck::RecordNewVersion() {
    m_state.currentVersion = m_state.newVersion;
    SaveVersion(m_state.currentVersion);
    const QString path = AppPaths::InstalledFileList();
    QString errorText;
    if (!m_state.updateDocument.Save(path, &errorText))
        WriteLine(u"保存文件失败：%1，%2"_s.arg(path, errorText));
}
