#pragma once

#include "platform/private_profile.h"

#include <QList>
#include <QString>
#include <QStringView>

// An ini file the settings live in. Reads and writes go through the private-profile rules:
// a text value is cut to kValueLength characters when read.
class IniFile {
public:
    static constexpr int kValueLength = 254;

    IniFile() = default;
    virtual ~IniFile() = default;
    Q_DISABLE_COPY_MOVE(IniFile)

    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& path);

    // Writes value as decimal text; false, without writing, when key or section is empty.
    bool WriteInt(const QString& key, const QString& section, int value) const;

protected:
    int ReadInt(QStringView key, QStringView section, int defaultValue) const;
    QString ReadString(QStringView key, QStringView section, QStringView defaultValue = {}) const;
    bool WriteString(QStringView key, QStringView section, const QString& value,
                     QString* errorText = nullptr) const;
    // Every entry in one replacement of the file, or none.
    bool WriteStrings(const QList<PrivateProfile::Entry>& entries,
                      QString* errorText = nullptr) const;

private:
    QString m_filePath;
};
