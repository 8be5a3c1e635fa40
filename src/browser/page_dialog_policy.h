#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Which of a page's dialogs (alert, confirm, prompt, leaving the page) the user sees: only
// those of the top-level documents the dialog owns (the site's own). A frame's or a foreign
// document's are refused, and logged once per document and origin. A document that raises more than
// a few dialogs in a row gets, in the box, the choice to stop its dialogs.
class PageDialogPolicy final {
public:
    static constexpr int kDialogsBeforeChoice = 3;

    enum class Verdict {
        kRefuse,
        kShow,
        // Shown, with the choice to stop the document's dialogs.
        kShowWithChoice,
    };

    struct Asking {
        // The asking document's origin.
        QUrl asker;
        // The page's top-level address, and whether the dialog owns that document.
        QUrl topDocument;
        bool ownTopDocument = false;
        // A frame of the page may have the asker's origin.
        bool frameMayShareOrigin = false;
    };

    Verdict Judge(const Asking& asking);
    // The user answered a box with the choice; stop: the user chose to stop the dialogs.
    void Answered(bool stop);
    // The user clicked or typed in the page: the next dialog is the first of a new row.
    void UserActed();
    void NewDocument();

private:
    static bool IsOwnTopDocument(const Asking& asking);
    void LogRefusal(const QUrl& asker);

    int m_inARow = 0;
    bool m_stopped = false;
    QSet<QString> m_refusalsLogged;
};
