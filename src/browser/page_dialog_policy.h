#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Which of a page's dialogs (alert, confirm, prompt, leaving the page) the user sees: only
// those of the site's own top-level documents. A frame's or a foreign document's are refused,
// and logged once per document and origin. A document that raises more than a few dialogs in
// a row gets, in the box, the choice to stop its dialogs.
class PageDialogPolicy final {
public:
    static constexpr int kDialogsBeforeChoice = 3;

    enum class Verdict {
        kRefuse,
        kShow,
        // Shown, with the choice to stop the document's dialogs.
        kShowWithChoice,
    };

    // asker: the asking document's origin; topDocument: the page's top-level address;
    // frameMayShareOrigin: a frame of the page may have the asker's origin.
    Verdict Judge(const QUrl& asker, const QUrl& topDocument, bool frameMayShareOrigin);
    // The user answered a box with the choice; stop: the user chose to stop the dialogs.
    void Answered(bool stop);
    // The user clicked or typed in the page: the next dialog is the first of a new row.
    void UserActed();
    void NewDocument();

private:
    bool IsOwnTopDocument(const QUrl& asker, const QUrl& topDocument,
                          bool frameMayShareOrigin) const;
    void LogRefusal(const QUrl& asker);

    int m_inARow = 0;
    bool m_stopped = false;
    QSet<QString> m_refusalsLogged;
};
