#pragma once

#include "net/update_file.h"

#include <QByteArray>
#include <QString>

class CXMLOp;

// The fields of the application object that the update check reads and fills.
struct UpdateFields {
    int& installerFlag;
    double& currentVersion;
    double& newVersion;
    UpdateFileList& updateList;
    UpdateFileList& installedList;
    CXMLOp& updateDocument;
};

// Asks the update server whether a newer version exists and installs it: by starting an
// installer, which ends the process, or by downloading the newer files and copying them into
// place.
class CUpdateCheck final {
public:
    // publicKey: base64 Ed25519 key whose signature every reply must carry, with a sha256 for
    // every file; empty accepts unsigned replies.
    explicit CUpdateCheck(UpdateFields fields, QByteArray publicKey);

    // -1 when the server gave no usable answer, 0 otherwise. Starting an installer ends the
    // process instead of returning.
    int CheckUpdate();

    // Fills the new version, the installer flag and the update list from the reply.
    void ParseUpdateReply(const QString& reply);
    // True when entry needs no download.
    bool IsUpToDate(const _tagUpdaeFileStruct& entry) const;

private:
    bool AskServer(QString& reply);
    void TakeInstallerRoad();
    void TakeFileRoad();
    bool CopyIntoPlace(const _tagUpdaeFileStruct& entry) const;
    void RecordNewVersion();
    void StartInstaller(const QString& path);

    UpdateFields m_fields;
    QByteArray m_publicKey;
};
