#pragma once

#include <QString>

#include <memory>

class ExclusiveFile;

// The program's diagnostic log, Log.txt beside the executable. Append-only, written in the
// local 8-bit encoding, one write per line so lines from several threads stay whole. The file
// is held under an exclusive lock: a second running copy cannot open it and logs nothing.
class Log final {
public:
    static constexpr qint64 kMaxSize = 10'000'000;

    explicit Log(const QString& filePath);
    ~Log();
    Q_DISABLE_COPY_MOVE(Log)

    bool IsOpen() const;
    QString FilePath() const { return m_filePath; }

    // False when the log is not open or the write failed.
    bool WriteLine(const QString& text, bool withTimeStamp = true);
    bool WriteBanner(const QString& text);

    // The process-wide log that WriteLine() below writes to; none by default. A log that is
    // destroyed while installed uninstalls itself.
    static void Install(Log* log);
    static Log* Installed();

private:
    bool Write(const QByteArray& bytes);

    std::unique_ptr<ExclusiveFile> m_file;
    QString m_filePath;
};

// Writes to the process-wide log; does nothing (returns false) when none is installed.
bool WriteLine(const QString& text, bool withTimeStamp = true);
bool WriteBanner(const QString& text);
