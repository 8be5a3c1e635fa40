#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

// Asks the site's interface server which room a typed text names, on a worker thread, one
// search at a time. A room found reaches the receiver as an open-request event (class code 1)
// whose request it owns; a reply without a room shows a box that blocks no window, and the
// search lasts until the box is answered; an empty or failed reply is only logged.
//
// Once this object is destroyed a search's result goes nowhere: no request, no box. The
// destructor waits for the worker as long as an exchange may take, so that it does not
// outlive what it writes to.
class RoomSearch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomSearch)

public:
    // The room box's hint, which is not a room.
    static constexpr char16_t kHint[] = u"请输入房间号或房间地址";

    enum class Outcome { kStarted, kBusy, kNoText };

    explicit RoomSearch(QObject* receiver, QObject* parent = nullptr);
    ~RoomSearch() override;

    // Starts a search for the text against the configured interface server. An empty text
    // or the hint (in any letter case) asks the user for a room number instead; a text
    // typed while a search runs is not searched.
    Outcome Start(const QString& roomText);
    bool IsRunning() const;

    // The request's object path. The text is carried percent-encoded as UTF-8, so that
    // spaces, "&", "#" and Chinese text reach the server as typed.
    static QString ObjectPath(const QString& roomText);
    // The room address that a reply names: the text of url below an element Result that lies
    // below the root element; none without such a Result or without a url in it.
    static std::optional<QString> RoomAddress(const QString& replyText);

private:
    struct Mailbox;

    static void SearchRoom(const QString& roomText, const QString& host,
                           const std::shared_ptr<Mailbox>& mailbox);
    void ShowNotFound();

    std::shared_ptr<Mailbox> m_mailbox;
    std::thread m_worker;
};
