/*
 * Shows a download's progress and turns its outcome into the dialog's result. OnInitDialog starts
 * the worker thread, which reports back through posted notices that event() handles on the
 * dialog's own thread. The two sides share the file entries and the atomic total size. While the
 * worker runs, the dialog closes only through its final notice, even after a cancel.
 */
#include "update/update_dialog.h"

#include "skin/dialog_units.h"
#include "skin/transparent_text.h"
#include "update/update_download.h"
#include "update/update_notice.h"

#include <QProgressBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The entries live on the heap, so these pointers stay valid as long as the caller's list keeps
// its entries.
std::vector<UpdateFileEntry*> Borrowed(const UpdateFileList& files) {
    std::vector<UpdateFileEntry*> borrowed;
    for (const auto& entry : files)
        borrowed.push_back(entry.get());
    return borrowed;
}

int ResultOf(qint64 finished) {
    switch (finished) {
    case UpdateNotice::kAllArrived:
        return SkinnedDialog::kIdOk;
    case UpdateNotice::kNotWritten:
        return UpdateDialog::kIdNotWritten;
    case UpdateNotice::kCancelled:
        return UpdateDialog::kIdCancelledByUser;
    default:
        return SkinnedDialog::kIdCancel;
    }
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateFileList& files, QWidget* parent)
    : SkinnedDialog(Caption | SysMenu, parent)
    , m_files(Borrowed(files))
    , m_progress(new QProgressBar(Client()))
    , m_status(new TransparentText(Client())) {
    setWindowTitle(u"软件升级下载"_s);
    SetClientSize(DialogUnits::Size(212, 38));
    m_progress->setObjectName(QString::number(kProgressId));
    m_progress->setGeometry(DialogUnits::Rect(7, 7, 194, 14));
    m_progress->setTextVisible(false);
    m_status->setObjectName(QString::number(kStatusId));
    m_status->setGeometry(DialogUnits::Rect(7, 22, 197, 9));
}

// Defined here because the header only forward-declares UpdateDownload. The worker is the last
// member and so is destroyed first, waiting for its thread while the list and total it uses still
// exist.
UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::OnInitDialog() {
    LoadFrameImages();
    m_progress->setRange(0, UpdateDownload::kFullPosition);
    m_progress->setValue(0);
    m_status->setText(QString());
    // Without files no worker starts and no final notice comes; the dialog then waits for the user
    // to close it.
    if (m_files.empty())
        return;
    m_worker = std::make_unique<UpdateDownload>(m_files, m_totalSize, this);
    m_worker->start();
}

void UpdateDialog::reject() {
    // The worker still writes through this dialog's list: it stops, and its last notice ends
    // the dialog.
    if (m_worker && m_worker->isRunning()) {
        m_worker->Cancel();
        return;
    }
    SkinnedDialog::reject();
}

bool UpdateDialog::event(QEvent* event) {
    // The notices are types of our own, outside the enumeration of Qt's events.
    switch (static_cast<int>(event->type())) {
    case UpdateNotice::kWritten:
        // Taking the count also lets the worker post its next kWritten notice; without this call
        // the bar would stop moving.
        m_received += static_cast<quint64>(m_worker->TakeWritten());
        m_progress->setValue(UpdateDownload::ProgressPosition(m_received, m_totalSize.load()));
        return true;
    case UpdateNotice::kFetching:
        ShowFetching(static_cast<UpdateNotice*>(event)->Text());
        return true;
    case UpdateNotice::kFinished:
        // The thread must be over before done() hands control back to the owner of the entries.
        // The count is then taken once more, as the last bytes may not have had a notice.
        m_worker->wait();
        m_received += static_cast<quint64>(m_worker->TakeWritten());
        m_progress->setValue(UpdateDownload::ProgressPosition(m_received, m_totalSize.load()));
        done(ResultOf(static_cast<UpdateNotice*>(event)->Value()));
        return true;
    default:
        return SkinnedDialog::event(event);
    }
}

void UpdateDialog::ShowFetching(const QString& path) {
    m_status->setText(QString());
    // Paints at once instead of queueing, so the old path is gone before the new one is set.
    repaint();
    m_status->setText(u"正在下载文件:%1"_s.arg(path));
}
