#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

class QString;

// Pictures of the skin folder, sharp on screens with more device pixels than pixels. Next to a
// picture the skin generator may put its twin drawn at twice the size ("name@2x.png"); on such
// screens the twin is loaded, marked with its device pixel ratio, and every size and place
// stays that of the plain picture.
class SkinImage final {
public:
    // The picture at path, or its twin where the screens call for it and it exists.
    static QImage Load(const QString& path);
    // The picture's size in pixels of the plain picture.
    static QSize Size(const QImage& image);
    // An area given in pixels of the plain picture, in pixels of the image as loaded.
    static QRectF Pixels(const QImage& image, const QRectF& area);
};
