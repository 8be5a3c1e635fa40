#include "core/keychain_credential_store.h"

#include "platform/session_bus.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStringView>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kService = u"Velora";

// A job that overran its time limit. QtKeychain runs one job at a time, so every later job
// would wait behind it; until it ends the store counts as unavailable at once.
QPointer<QKeychain::Job>& OverdueJob() {
    static QPointer<QKeychain::Job> s_job;
    return s_job;
}

// Starts job and waits for it at most the time limit, without handling user input meanwhile.
// whenFinished runs while the job still exists. Returns the job's error, or nothing when the
// store is unavailable or the job overran: such a job keeps running and deletes itself when it
// ends, for the backend may still call back into it.
std::optional<QKeychain::Error> Run(QKeychain::Job* job,
                                    const std::function<void()>& whenFinished = {}) {
    if (OverdueJob() || !QCoreApplication::instance() || !Platform::HasSessionBus()) {
        delete job;
        return std::nullopt;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    std::optional<QKeychain::Error> error;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        error = finished->error();
        if (whenFinished)
            whenFinished();
        loop.quit();
    });
    QTimer::singleShot(KeychainCredentialStore::kTimeLimitMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!error)
        OverdueJob() = job;
    return error;
}

CredentialStore::Status StatusOf(const std::optional<QKeychain::Error>& error) {
    if (error == QKeychain::NoError)
        return CredentialStore::Status::Ok;
    if (error == QKeychain::EntryNotFound)
        return CredentialStore::Status::NotFound;
    return CredentialStore::Status::Unavailable;
}

} // namespace

CredentialStore::ReadResult KeychainCredentialStore::Read(const QString& account) {
    auto* job = new QKeychain::ReadPasswordJob(kService.toString());
    job->setKey(account);
    QString secret;
    const Status status = StatusOf(Run(job, [&secret, job] { secret = job->textData(); }));
    return {status, status == Status::Ok ? secret : QString()};
}

CredentialStore::Status KeychainCredentialStore::Write(const QString& account,
                                                       const QString& secret) {
    auto* job = new QKeychain::WritePasswordJob(kService.toString());
    job->setKey(account);
    job->setTextData(secret);
    return StatusOf(Run(job)) == Status::Ok ? Status::Ok : Status::Unavailable;
}

CredentialStore::Status KeychainCredentialStore::Remove(const QString& account) {
    auto* job = new QKeychain::DeletePasswordJob(kService.toString());
    job->setKey(account);
    return StatusOf(Run(job));
}
