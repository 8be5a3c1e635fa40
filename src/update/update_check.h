#pragma once

#include "update/update_file_entry.h"
#include "update/update_state.h"

#include <QByteArray>
#include <QString>

// Asks the update server whether a newer version exists and installs it: by starting an
// installer, which ends the process, or by downloading the newer files and copying them into
// place.
class UpdateCheck final {
public:
    // publicKey: base64 Ed25519 key whose signature every reply must carry, with a sha256 for
    // every file; empty accepts unsigned replies.
    explicit UpdateCheck(UpdateState& state, QByteArray publicKey);

    // -1 when the server gave no usable answer, 0 otherwise. Starting an installer ends the
    // process instead of returning.
    int CheckUpdate();

    // Fills the new version, the installer flag and the update list from the reply.
    void ParseUpdateReply(const QString& reply);
    // True when entry needs no download.
    bool IsUpToDate(const UpdateFileEntry& entry) const;

private:
    bool AskServer(QString& reply);
    void TakeInstallerRoad();
    void TakeFileRoad();
    bool CopyIntoPlace(const UpdateFileEntry& entry) const;
    void RecordNewVersion();
    void StartInstaller(const QString& path);

    UpdateState& m_state;
    QByteArray m_publicKey;
};
