#pragma once

#include <QUrl>

#include <functional>

class QWebEnginePage;
class QWebEngineProfile;

// The engine's permission requests in one shape, whichever Qt line delivers them: each line
// has its own source file, chosen by the build.
class WebPermissions final {
public:
    enum class Kind {
        Notifications,
        Geolocation,
        Microphone,
        Camera,
        CameraAndMicrophone,
        // Anything else the engine asks about; never granted.
        Other,
    };

    struct Request {
        QUrl origin;
        Kind kind = Kind::Other;
        // Answers the engine; call once.
        std::function<void(bool granted)> answer;
    };
    using Handler = std::function<void(const Request& request)>;

    // Calls handler for every permission page asks for; handler lives as long as page.
    static void Watch(QWebEnginePage* page, Handler handler);
    // Makes profile keep no answers of its own, on disk or in memory: the program asks.
    static void KeepNoAnswers(QWebEngineProfile* profile);
};
