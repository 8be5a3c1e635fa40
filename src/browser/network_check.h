#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QObject;

// The background check of a page whose load failed: at most kAttempts times, whether the
// failed address can be reached and its server answers 200. Runs on a thread of its own and
// never touches the page: it posts its label texts and its end (NetworkCheckEvent) and, once
// the address answers, the reload message 0xEF9.
class NetworkCheck final {
public:
    static constexpr int kAttempts = 3;
    static constexpr std::chrono::milliseconds kPause{1000};
    static constexpr std::chrono::milliseconds kConnectLimit{3000};

    explicit NetworkCheck(QObject* page);
    ~NetworkCheck();
    NetworkCheck(const NetworkCheck&) = delete;
    NetworkCheck& operator=(const NetworkCheck&) = delete;

    // Starts checking address unless a check runs; true when one was started.
    bool Start(const QString& address);
    bool IsRunning() const;
    // Asks a running check to stop and waits for it at most wait. A check that is still
    // inside a connection attempt or an exchange then is left to end on its own and posts
    // nothing more.
    void Stop(std::chrono::milliseconds wait);

private:
    struct State;

    static void Run(const std::shared_ptr<State>& state, const QString& address);
    static bool Attempt(State& state, const QString& address);

    QObject* m_page;
    std::shared_ptr<State> m_state;
};
