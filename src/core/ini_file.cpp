#include "core/ini_file.h"

#include "platform/private_profile.h"

void IniFile::SetFilePath(const QString& path) {
    m_filePath = path;
}

bool IniFile::WriteInt(const QString& key, const QString& section, int value) const {
    // Only integers are checked here; WriteString hands empty names on as they are.
    if (key.isEmpty() || section.isEmpty())
        return false;
    return WriteString(key, section, QString::number(value));
}

int IniFile::ReadInt(QStringView key, QStringView section, int defaultValue) const {
    return PrivateProfile::ReadInt(section.toString(), key.toString(), defaultValue, m_filePath);
}

QString IniFile::ReadString(QStringView key, QStringView section, QStringView defaultValue) const {
    // The limit passed is 254 + 1 = 255, one above the characters a value keeps when read.
    return PrivateProfile::ReadString(section.toString(), key.toString(), defaultValue.toString(),
                                      m_filePath, kValueLength + 1);
}

bool IniFile::WriteString(QStringView key, QStringView section, const QString& value,
                          QString* errorText) const {
    return PrivateProfile::WriteString(section.toString(), key.toString(), value, m_filePath,
                                       errorText);
}

bool IniFile::WriteStrings(const QList<PrivateProfile::Entry>& entries, QString* errorText) const {
    return PrivateProfile::WriteStrings(entries, m_filePath, errorText);
}
