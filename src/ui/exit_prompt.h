#pragma once

#include "skin/skinned_dialog.h"

class PlainLabel;
class QAbstractButton;

// Asks, when the main window is closed, whether to hide to the notification area (1025) or
// quit (1026), and whether to remember the answer (1027). It preselects the TrayForExit
// setting and changes no setting itself: after OK (result 1) the caller reads the choice;
// after Cancel, Esc or the close button (result 2) the choice keeps its initial values.
class ExitPrompt final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitPrompt)

public:
    explicit ExitPrompt(QWidget* parent = nullptr);

    bool TrayChosen() const { return m_trayChosen; }
    bool QuitChosen() const { return m_quitChosen; }
    bool Remember() const { return m_remember; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    QAbstractButton* Control(const char* id) const;

    bool m_trayChosen = false;
    bool m_quitChosen = false;
    bool m_remember = false;
    PlainLabel* m_iconLabel = nullptr;
};
