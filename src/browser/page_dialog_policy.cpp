#include "browser/page_dialog_policy.h"

#include "browser/frame_origins.h"
#include "browser/page_log.h"

using namespace Qt::StringLiterals;

PageDialogPolicy::Verdict PageDialogPolicy::Judge(const Asking& asking) {
    if (m_stopped)
        return Verdict::kRefuse;
    if (!IsOwnTopDocument(asking)) {
        LogRefusal(asking.asker);
        return Verdict::kRefuse;
    }
    ++m_inARow;
    return m_inARow > kDialogsBeforeChoice ? Verdict::kShowWithChoice : Verdict::kShow;
}

void PageDialogPolicy::Answered(bool stop) {
    m_stopped = m_stopped || stop;
}

void PageDialogPolicy::UserActed() {
    m_inARow = 0;
}

void PageDialogPolicy::NewDocument() {
    m_inARow = 0;
    m_stopped = false;
    m_refusalsLogged.clear();
}

bool PageDialogPolicy::IsOwnTopDocument(const Asking& asking) {
    return asking.ownTopDocument && !asking.frameMayShareOrigin &&
           FrameOrigins::OriginOf(asking.asker) == FrameOrigins::OriginOf(asking.topDocument);
}

void PageDialogPolicy::LogRefusal(const QUrl& asker) {
    const QString origin = FrameOrigins::OriginOf(asker);
    if (m_refusalsLogged.contains(origin))
        return;
    m_refusalsLogged.insert(origin);
    PageLog::Write(u"拒绝网页对话框（框架或非本站网页）："_s, asker.toString());
}
