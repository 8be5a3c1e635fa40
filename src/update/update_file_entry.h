#pragma once

#include <QString>

#include <memory>
#include <vector>

class QDomElement;

// One file of an update, as the update document lists it.
struct UpdateFileEntry {
    // 0: an installer to run; anything else: a plain file to copy into place.
    int type = 1;
    double version = 0;
    // Where the file is on the server: http://host/path.
    QString srcpath;
    // Where it goes, relative to the install root.
    QString despath;
    // Lower-case hexadecimal SHA-256 the downloaded file must have; empty when none is named.
    QString sha256;
    // The file's size in bytes; -1 when none is named.
    qint64 size = -1;
};

using UpdateFileList = std::vector<std::unique_ptr<UpdateFileEntry>>;

// An entry from one child of the document's filepath element. Attribute names count without
// regard to case; a missing or unreadable type reads as a plain file, a version as 0, a size
// (decimal digits only) as -1.
std::unique_ptr<UpdateFileEntry> ReadUpdateEntry(const QDomElement& element);

// Appends the entries of the file list (update.xml), the last update that was fully installed,
// to installed. False when the file cannot be loaded.
bool LoadFileList(const QString& filePath, UpdateFileList& installed);
