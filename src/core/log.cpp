#include "core/log.h"

#include "platform/exclusive_file.h"

#include <QDateTime>
#include <QFile>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<Log*> s_installed{nullptr};

constexpr char kLineEnd[] = "\r\n";

QByteArray TimeStamp() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss "_s).toLocal8Bit();
}

} // namespace

Log::Log(const QString& filePath)
    : m_file(std::make_unique<ExclusiveFile>(filePath))
    , m_filePath(filePath) {}

Log::~Log() {
    Log* self = this;
    s_installed.compare_exchange_strong(self, nullptr);

    const qint64 size = m_file->Size();
    m_file->Close();
    // A log that has grown too large starts afresh with the next run.
    if (size > kMaxSize)
        QFile::remove(m_filePath);
}

bool Log::IsOpen() const {
    return m_file->IsOpen();
}

bool Log::WriteLine(const QString& text, bool withTimeStamp) {
    if (!IsOpen())
        return false;
    // Stamp, text and line end go out in one write so that lines of several threads stay whole.
    const QByteArray stamp = withTimeStamp ? TimeStamp() : QByteArray();
    return Write(stamp + text.toLocal8Bit() + kLineEnd);
}

bool Log::WriteBanner(const QString& text) {
    if (!IsOpen())
        return false;
    return Write(kLineEnd + text.toLocal8Bit() + kLineEnd);
}

void Log::Install(Log* log) {
    s_installed.store(log);
}

Log* Log::Installed() {
    return s_installed.load();
}

bool Log::Write(const QByteArray& bytes) {
    return m_file->Write(bytes);
}

bool WriteLine(const QString& text, bool withTimeStamp) {
    Log* log = Log::Installed();
    return log ? log->WriteLine(text, withTimeStamp) : false;
}

bool WriteBanner(const QString& text) {
    Log* log = Log::Installed();
    return log ? log->WriteBanner(text) : false;
}
