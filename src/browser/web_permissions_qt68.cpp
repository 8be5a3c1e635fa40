/*
 * Turns QWebEnginePage's permissionRequested signal into WebPermissions requests. The engine
 * delivers a permission object, and the request's answer function grants or denies through a copy
 * of it.
 */
#include "browser/web_permissions.h"

#include <QWebEnginePage>
#include <QWebEnginePermission>
#include <QWebEngineProfile>

#include <utility>

namespace {

WebPermissions::Kind KindOf(QWebEnginePermission::PermissionType type) {
    switch (type) {
    case QWebEnginePermission::PermissionType::Notifications:
        return WebPermissions::Kind::Notifications;
    case QWebEnginePermission::PermissionType::Geolocation:
        return WebPermissions::Kind::Geolocation;
    case QWebEnginePermission::PermissionType::MediaAudioCapture:
        return WebPermissions::Kind::Microphone;
    case QWebEnginePermission::PermissionType::MediaVideoCapture:
        return WebPermissions::Kind::Camera;
    case QWebEnginePermission::PermissionType::MediaAudioVideoCapture:
        return WebPermissions::Kind::CameraAndMicrophone;
    // Types without a case, such as clipboard access, become Other, which WebPage denies without a
    // question.
    default:
        return WebPermissions::Kind::Other;
    }
}

} // namespace

void WebPermissions::Watch(QWebEnginePage* page, Handler handler) {
    // With the page as context object, the handler stays alive as long as the page does and is
    // released with it.
    QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                     [handler = std::move(handler)](QWebEnginePermission permission) {
                         // The answer function owns its copy of the permission, so it can be
                         // called after this lambda has returned.
                         handler({permission.origin(), KindOf(permission.permissionType()),
                                  [permission](bool granted) mutable {
                                      if (granted)
                                          permission.grant();
                                      else
                                          permission.deny();
                                  }});
                     });
}

// With AskEveryTime the engine asks again at each need, so remembering an answer is left to the
// handler, as WebPage does for one run.
void WebPermissions::KeepNoAnswers(QWebEngineProfile* profile) {
    // From this engine on, a disk profile would keep every answer for good by itself.
    profile->setPersistentPermissionsPolicy(
        QWebEngineProfile::PersistentPermissionsPolicy::AskEveryTime);
}
