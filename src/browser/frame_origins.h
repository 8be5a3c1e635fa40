#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

class QWebEnginePage;

// The origins of the frames inside a page's top-level document, to tell a frame from the
// top-level document when only an origin is known. A Qt line that shows the page's frames
// reads them (its own source file, chosen by the build); otherwise the frames' navigations
// that the page noted since its document began are what counts.
class FrameOrigins final {
public:
    explicit FrameOrigins(QWebEnginePage* page);

    void NoteFrameNavigation(const QUrl& url);
    void NewDocument();
    // Whether a frame of the page may have origin.
    bool Contains(const QUrl& origin) const;

    // Scheme, host and port, the port always written out.
    static QString OriginOf(const QUrl& url);

private:
    QWebEnginePage* m_page;
    QSet<QString> m_noted;
};
