#include "ui/room_search.h"

#include "browser/private_messages.h"
#include "core/log.h"
#include "core/program_texts.h"
#include "core/settings.h"
#include "core/xml_document.h"
#include "net/http_exchange.h"
#include "skin/msg_box.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <QWaitCondition>

#include <atomic>

using namespace Qt::StringLiterals;

// What the worker shares with the search object: where its results go, whether a search
// still runs, and whether the worker is done. The search object and the receiver are cleared
// when the search object goes away, and the results with them.
struct RoomSearch::Mailbox {
    QMutex mutex;
    QWaitCondition workerDone;
    RoomSearch* owner = nullptr;
    QObject* receiver = nullptr;
    std::atomic<bool> running{false};
    // True while no worker exists, so that a wait without one returns at once.
    bool finished = true;

    // Posting under the mutex means that Close cannot clear the receiver between the test and the
    // post; once Close has returned, nothing more is posted. The event queue owns the event.
    void PostRoom(std::unique_ptr<NavigationRequest> request) {
        QMutexLocker lock(&mutex);
        if (receiver)
            QCoreApplication::postEvent(receiver, new OpenRequestEvent(std::move(request), 1));
    }

    void PostNotFound() {
        QMutexLocker lock(&mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, &RoomSearch::ShowNotFound, Qt::QueuedConnection);
    }

    void Close() {
        QMutexLocker lock(&mutex);
        owner = nullptr;
        receiver = nullptr;
    }

    void Finish() {
        QMutexLocker lock(&mutex);
        finished = true;
        workerDone.wakeAll();
    }

    bool WaitUntilFinished(std::chrono::milliseconds limit) {
        QMutexLocker lock(&mutex);
        // The deadline is fixed once, so a spurious wake-up does not extend the wait.
        const QDeadlineTimer deadline(limit);
        while (!finished) {
            if (!workerDone.wait(&mutex, deadline))
                return finished;
        }
        return true;
    }
};

RoomSearch::RoomSearch(QObject* receiver, QObject* parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->owner = this;
    m_mailbox->receiver = receiver;
}

// A worker whose exchange outlasts its own time limit is left to end by itself; its result
// goes nowhere.
RoomSearch::~RoomSearch() {
    // Closing first cuts off the results, so a worker that ends during the wait below posts
    // nothing to an object being destroyed.
    m_mailbox->Close();
    if (!m_worker.joinable())
        return;
    // The join is brief once finished is set, as the worker then has only to return. A detached
    // worker stays valid because it holds its own reference to the mailbox.
    if (m_mailbox->WaitUntilFinished(ExchangeRequest().transferLimit))
        m_worker.join();
    else
        m_worker.detach();
}

bool RoomSearch::IsRunning() const {
    return m_mailbox->running;
}

RoomSearch::Outcome RoomSearch::Start(const QString& roomText) {
    if (roomText.isEmpty() ||
        roomText.compare(QString::fromUtf16(kHint), Qt::CaseInsensitive) == 0) {
        MsgBox(ProgramName(), u"请输入房间号"_s, MsgBoxFlags::kIconInformation);
        return Outcome::kNoText;
    }
    // The exchange tests and claims the slot in one step; a caller that finds it taken changes
    // nothing.
    if (m_mailbox->running.exchange(true))
        return Outcome::kBusy;
    // The last worker has nothing left to do but return.
    if (m_worker.joinable())
        m_worker.join();
    // This must follow the join: the previous worker clears running before it calls Finish, so
    // without the join its late Finish could mark the new worker as done.
    m_mailbox->finished = false;
    m_worker =
        std::thread(&RoomSearch::SearchRoom, roomText, Settings::Instance().m_server, m_mailbox);
    return Outcome::kStarted;
}

// For example, "12&3" becomes "searchRoom.php?key2=12%263", so the "&" does not begin a second
// parameter.
QString RoomSearch::ObjectPath(const QString& roomText) {
    return u"searchRoom.php?key2="_s + QString::fromLatin1(QUrl::toPercentEncoding(roomText));
}

// The search for url is limited to the children of Result. A url element without text still counts
// as found and yields an empty string rather than no value.
std::optional<QString> RoomSearch::RoomAddress(const QString& replyText) {
    XmlDocument document;
    document.LoadXml(replyText);
    const QDomNode result = document.FindNode(u"Result"_s);
    if (result.isNull())
        return std::nullopt;
    const QDomNode url = document.FindNode(u"url"_s, result.childNodes());
    if (url.isNull())
        return std::nullopt;
    return url.toElement().text();
}

void RoomSearch::SearchRoom(const QString& roomText, const QString& host,
                            const std::shared_ptr<Mailbox>& mailbox) {
    ExchangeRequest request;
    request.kind = ExchangeKind::RoomSearch;
    request.host = host;
    request.objectPath = ObjectPath(roomText);
    request.referrer = u"http://"_s + host + u"/"_s + request.objectPath;
    const ExchangeReply reply = RunExchange(request);
    if (reply.status == 0 && !reply.platformError)
        WriteLine(u"错误--发送请求:"_s + request.referrer);

    const QString text = reply.ok ? ReplyText(reply.body) : QString();
    if (text.isEmpty()) {
        WriteLine(u"查找房间,返回内容为空"_s);
    } else if (const auto address = RoomAddress(text)) {
        auto found = std::make_unique<NavigationRequest>();
        found->address = *address;
        // The user's own search.
        found->userGesture = true;
        mailbox->PostRoom(std::move(found));
    } else {
        // The search lasts until the box is answered.
        mailbox->PostNotFound();
        mailbox->Finish();
        return;
    }
    mailbox->running = false;
    mailbox->Finish();
}

void RoomSearch::ShowNotFound() {
    ShowMsgBoxWithoutOwner(u"提示"_s, u"没有找到您要进入的房间"_s, MsgBoxFlags::kIconInformation,
                           this, [this](int) { m_mailbox->running = false; });
}
