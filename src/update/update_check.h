#pragma once

#include "update/update_file_entry.h"
#include "update/update_state.h"

#include <QByteArray>
#include <QString>

// Asks the update server whether a newer version exists and installs it: by starting an
// installer, which ends the process, or by downloading the newer files and copying them into
// place.
//
// Only a signed reply is acted on. The signature (header X-Velora-Signature) covers the whole
// document, which names its expiry (element expires, UTC, ISO 8601) and every file's size and
// SHA-256 (attributes size and sha256); a stale reply is refused, so replaying an old one
// cannot hold the program on an old version.
class UpdateCheck final {
public:
    // publicKey: base64 Ed25519 key whose signature every reply must carry; without one the
    // check only logs what the server offers.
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
    bool IsTrusted(const QByteArray& body, const QByteArray& signature) const;
    // Why the offer is not installed here, for the log; empty when it may be.
    QString WhyNotInstalled() const;
    void TakeInstallerRoad();
    void TakeFileRoad();
    bool CopyIntoPlace(const UpdateFileEntry& entry) const;
    void RecordNewVersion();
    void StartInstaller(const QString& path);

    UpdateState& m_state;
    QByteArray m_publicKey;
};
