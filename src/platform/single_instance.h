#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

// One running copy per user: a lock file decides who is first, and the first copy listens
// on a local socket so that a later copy can ask it to bring its window forward.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // Answers a later copy's request; true when a window was brought forward.
    using ShowWindowHandler = std::function<bool()>;

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only copy; it then serves later copies' requests.
    bool Acquire();
    void Release();
    void SetShowWindowHandler(ShowWindowHandler handler);

    // Asked by a later copy: true when the running copy brought a window forward. A copy
    // that does not answer in time counts as having no window.
    bool AskRunningCopyToShowWindow(int timeoutMs = 3000) const;

private:
    void AnswerNextRequest();
    QString SocketPath() const;

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    ShowWindowHandler m_showWindow;
};
