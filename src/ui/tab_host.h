#pragma once

#include "skin/skinned_dialog.h"
#include "ui/tab_bar.h"

#include <QBasicTimer>
#include <QList>

#include <memory>

class QWebEngineView;
class TabButton;
class TabPage;
struct NavigationRequest;

// The tab host: the hall page in the first tab, one tab per live room (at most five) and one
// shared tab for each other kind of site page, one page shown at a time. Pages and tab
// buttons reach it through posted private events; back and forward availability goes on to
// the main window. Closed pages wait hidden on a blank page and are destroyed one per second,
// beginning two seconds after the last close.
class TabHost final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabHost)

public:
    static constexpr int kMaxRooms = 5;
    static constexpr int kFirstRetireMs = 2000;
    static constexpr int kNextRetireMs = 1000;
    static constexpr QSize kTabSize{140, 20};
    static constexpr int kTabSpacing = 1;

    explicit TabHost(QWidget* parent);
    ~TabHost() override;

    // Opens an address as a navigation button does: class code 0 reuses the hall tab, 1 is a
    // room, any other code reuses its one shared tab.
    void OpenAddress(const QString& address, int classCode);
    void OpenRequest(const NavigationRequest* request, int classCode);

    void RefreshCurrent();
    void GoBackCurrent();
    void GoForwardCurrent();

    int CurrentTab() const { return m_current; }
    const QList<TabPage*>& Pages() const { return m_pages; }
    int RetiredCount() const { return int(m_retired.size()); }
    const TabBar& Bar() const { return m_tabBar; }

public slots:
    // Enter and Esc never end the tab host: it lives as long as the main window.
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void AddHallTab();
    int FindPage(const QWidget* page) const;
    QRect PageArea() const;
    int TabBottom() const;
    void LayoutPages();
    void ShowCurrentPage();
    void SwitchTo(int index);
    void CloseTab(const QWidget* button);
    void CloseTabAt(int index);
    void RunHallScript();
    void OnTabClicked(TabButton* button);
    TabPage* CurrentPage() const;
    void NavigateCurrent(void (QWebEngineView::*step)());

    QList<TabPage*> m_pages;
    QList<TabPage*> m_retired;
    TabBar m_tabBar;
    QBasicTimer m_retireTimer;
    int m_roomCount = 0;
    int m_current = 0;
};
