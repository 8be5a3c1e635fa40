#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

class QWidget;

// A temporary install tree with generated skin images. While the fixture lives its program
// folder is the current directory, so "../Skin/..." finds the images it writes.
class SkinFixture final {
public:
    SkinFixture();
    ~SkinFixture();
    Q_DISABLE_COPY_MOVE(SkinFixture)

    QString SkinFile(const QString& name) const;
    // A PNG strip of equal slices, each filled with its own colour.
    QString WriteStrip(const QString& name, const QSize& slice, const QList<QColor>& colors) const;
    QString WritePng(const QString& name, const QImage& image) const;
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    // A caption-button strip: normal 0..18, an unused column 19, hover 20..38, pressed 39..57.
    QString WriteCaptionButton(const QString& name, const QColor& normal, const QColor& hover,
                               const QColor& pressed, const QColor& unused) const;

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

// The widget as it renders now.
QImage Shot(QWidget& widget);

// Sends a mouse event with explicit window and screen positions.
void SendMouse(QWidget& widget, int type, const QPoint& local, const QPoint& global,
               Qt::MouseButton button, Qt::MouseButtons buttons);
// The same, with the screen position derived from the widget's place.
void SendMouse(QWidget& widget, int type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons);
