/*
 * Lays out sibling Skin and Velora folders in a temporary place, makes Velora the current folder,
 * and paints small PNG strips into Skin. The other writers end in SkinFile() for their path, and a
 * failed write stops the process through qFatal. The free functions render a widget and hand it
 * mouse events directly.
 */
#include "skin_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

SkinFixture::SkinFixture()
    : m_previousDir(QDir::currentPath()) {
    QDir root(m_dir.path());
    root.mkpath(u"Skin"_s);
    root.mkpath(u"Velora"_s);
    QDir::setCurrent(root.filePath(u"Velora"_s));
}

SkinFixture::~SkinFixture() {
    // Runs before m_dir is destroyed, so the process has left the tree by the time it is removed.
    QDir::setCurrent(m_previousDir);
}

QString SkinFixture::SkinFile(const QString& name) const {
    return m_dir.filePath(u"Skin/"_s + name);
}

QString SkinFixture::WritePng(const QString& name, const QImage& image) const {
    const QString path = SkinFile(name);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString SkinFixture::WriteStrip(const QString& name, const QSize& slice,
                                const QList<QColor>& colors) const {
    // Three colours with a 10x5 slice make a 30x5 image, with slices starting at x = 0, 10 and 20.
    QImage strip(slice.width() * int(colors.size()), slice.height(), QImage::Format_ARGB32);
    QPainter painter(&strip);
    // A new QImage holds undefined pixels. Source mode overwrites them, alpha included, where the
    // default mode would blend a translucent colour with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (qsizetype i = 0; i < colors.size(); ++i)
        painter.fillRect(QRect(QPoint(int(i) * slice.width(), 0), slice), colors[i]);
    painter.end();
    return WritePng(name, strip);
}

QString SkinFixture::WriteFile(const QString& name, const QByteArray& bytes) const {
    const QString path = SkinFile(name);
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString SkinFixture::WriteCaptionButton(const QString& name, const QColor& normal,
                                        const QColor& hover, const QColor& pressed,
                                        const QColor& unused) const {
    // 19 + 1 + 19 + 19 = 58: only the first state is followed by a spare column, so hover and
    // pressed touch.
    QImage strip(58, 19, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 19, 19, normal);
    painter.fillRect(19, 0, 1, 19, unused);
    painter.fillRect(20, 0, 19, 19, hover);
    painter.fillRect(39, 0, 19, 19, pressed);
    painter.end();
    return WritePng(name, strip);
}

QImage Shot(QWidget& widget) {
    return widget.grab().toImage();
}

void SendMouse(QWidget& widget, int type, const QPoint& local, const QPoint& global,
               Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event{QEvent::Type(type), QPointF(local), QPointF(local),
                      QPointF(global),    button,         buttons,
                      Qt::NoModifier};
    // Delivered synchronously: the widget has handled the event when this returns, so the event
    // can live on the stack.
    QApplication::sendEvent(&widget, &event);
}

void SendMouse(QWidget& widget, int type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    SendMouse(widget, type, local, widget.mapToGlobal(local), button, buttons);
}
