/*
 * Turns QWebEnginePage's featurePermissionRequested signal into WebPermissions requests. The
 * handler decides, and the request's answer function carries the decision back through
 * setFeaturePermission.
 */
#include "browser/web_permissions.h"

#include <QWebEnginePage>

#include <utility>

namespace {

WebPermissions::Kind KindOf(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::Notifications:
        return WebPermissions::Kind::Notifications;
    case QWebEnginePage::Geolocation:
        return WebPermissions::Kind::Geolocation;
    case QWebEnginePage::MediaAudioCapture:
        return WebPermissions::Kind::Microphone;
    case QWebEnginePage::MediaVideoCapture:
        return WebPermissions::Kind::Camera;
    case QWebEnginePage::MediaAudioVideoCapture:
        return WebPermissions::Kind::CameraAndMicrophone;
    // Features without a case of their own, such as mouse lock, end here; WebPage refuses this
    // kind without asking the user.
    default:
        return WebPermissions::Kind::Other;
    }
}

} // namespace

void WebPermissions::Watch(QWebEnginePage* page, Handler handler) {
    // The page is also the context object, so the connection and the handler moved into it end
    // with the page.
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page, handler = std::move(handler)](const QUrl& origin,
                                                          QWebEnginePage::Feature feature) {
                         // Origin and feature are copied, so the answer may come after the signal
                         // has returned, but the page must still exist then.
                         handler({origin, KindOf(feature), [page, origin, feature](bool granted) {
                                      page->setFeaturePermission(
                                          origin, feature,
                                          granted ? QWebEnginePage::PermissionGrantedByUser
                                                  : QWebEnginePage::PermissionDeniedByUser);
                                  }});
                     });
}

void WebPermissions::KeepNoAnswers(QWebEngineProfile*) {
    // This engine keeps no answers beyond the page that was given them.
}
