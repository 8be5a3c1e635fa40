/*
 * Chooses between a picture and its twin when loading; the ratio stored in the image then lets
 * Size and Pixels convert without knowing which one was loaded.
 */
#include "skin/skin_image.h"

#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kTwinRatio = 2.0;

QString TwinPath(const QString& path) {
    const QFileInfo file(path);
    return file.path() + u'/' + file.completeBaseName() + u"@2x."_s + file.suffix();
}

} // namespace

QImage SkinImage::Load(const QString& path) {
    if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0) {
        QImage twin(TwinPath(path));
        if (!twin.isNull()) {
            twin.setDevicePixelRatio(kTwinRatio);
            return twin;
        }
    }
    return QImage(path);
}

QSize SkinImage::Size(const QImage& image) {
    return image.deviceIndependentSize().toSize();
}

QRectF SkinImage::Pixels(const QImage& image, const QRectF& area) {
    const qreal ratio = image.devicePixelRatio();
    // At ratio 2 an area at x 20 with width 19 becomes x 40 with width 38.
    return {area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio};
}
