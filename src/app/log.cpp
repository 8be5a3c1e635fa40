#include "log.h"

#include "platform/exclusive_file.h"

#include <QDateTime>
#include <QFile>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<CLog*> s_installed{nullptr};

constexpr char kLineEnd[] = "\r\n";

QByteArray TimeStamp() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss "_s).toLocal8Bit();
}

} // namespace

CLog::CLog(const QString& filePath)
    : m_file(std::make_unique<ExclusiveFile>(filePath))
    , m_filePath(filePath) {}

CLog::~CLog() {
    CLog* self = this;
    s_installed.compare_exchange_strong(self, nullptr);

    const qint64 size = m_file->Size();
    m_file->Close();
    // A log that has grown too large starts afresh with the next run.
    if (size > kMaxSize)
        QFile::remove(m_filePath);
}

bool CLog::IsOpen() const {
    return m_file->IsOpen();
}

int CLog::WriteLine(const QString& text, bool withTimeStamp) {
    if (!IsOpen())
        return 0;
    // Stamp, text and line end go out in one write so that lines of several threads stay whole.
    const QByteArray stamp = withTimeStamp ? TimeStamp() : QByteArray();
    return Write(stamp + text.toLocal8Bit() + kLineEnd);
}

int CLog::WriteBanner(const QString& text) {
    if (!IsOpen())
        return 0;
    return Write(kLineEnd + text.toLocal8Bit() + kLineEnd);
}

void CLog::Install(CLog* log) {
    s_installed.store(log);
}

CLog* CLog::Installed() {
    return s_installed.load();
}

int CLog::Write(const QByteArray& bytes) {
    return m_file->Write(bytes) ? 1 : 0;
}

int WriteLine(const QString& text, bool withTimeStamp) {
    CLog* log = CLog::Installed();
    return log ? log->WriteLine(text, withTimeStamp) : 0;
}

int WriteBanner(const QString& text) {
    CLog* log = CLog::Installed();
    return log ? log->WriteBanner(text) : 0;
}
