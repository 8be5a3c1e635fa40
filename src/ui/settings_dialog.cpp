#include "ui/settings_dialog.h"

#include "core/program_texts.h"
#include "core/settings.h"
#include "net/login_state.h"
#include "skin/dialog_units.h"
#include "skin/image_button.h"
#include "skin/msg_box.h"
#include "skin/skinned_tab_widget.h"
#include "ui/basic_settings_page.h"
#include "ui/login_settings_page.h"
#include "ui/settings_target.h"

#include <QKeyEvent>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

const QSize kTabItemSize(200, 27);

ImageButton* AddButton(QWidget* parent, const char* id, const QPoint& place) {
    auto* button = new ImageButton(parent);
    button->setObjectName(QLatin1StringView(id));
    button->setGeometry(DialogUnits::Rect(place.x(), place.y(), 50, 14));
    return button;
}

// The remembered login, to see whether the login-state check forgot it.
auto RememberedLogin() {
    const Settings& config = Settings::Instance();
    return std::tuple(config.m_autoLogin, config.m_rememberPass, config.m_userName,
                      config.m_password);
}

} // namespace

SettingsDialog::SettingsDialog(SettingsTarget* target, QWidget* parent)
    : SkinnedDialog(Caption | SysMenu, parent)
    , m_target(target) {
    // The client widget takes its size only when the dialog is first shown.
    const QSize clientSize = DialogUnits::Size(257, 180);
    SetClientSize(clientSize);
    setWindowTitle(u"系统设置"_s);
    QWidget* client = Client();

    m_ok = AddButton(client, "1", QPoint(99, 159));
    m_cancel = AddButton(client, "2", QPoint(149, 159));
    m_apply = AddButton(client, "1041", QPoint(200, 159));
    m_apply->setEnabled(false);

    m_tab = new SkinnedTabWidget(client);
    m_tab->setObjectName(u"1030"_s);
    m_tab->setGeometry(5, 0, clientSize.width() - 10, clientSize.height() - 40);
    m_tab->InsertItem(0, u"基本设置"_s);
    m_tab->InsertItem(1, u"自动登录"_s);
    m_tab->SetItemSize(kTabItemSize);

    // The page rectangle is taken from the tab control's own rectangle but used in the
    // dialog's coordinates.
    const QRect pages = m_tab->rect().adjusted(10, 40, -10, -10);
    m_basicPage = new BasicSettingsPage(client);
    if (m_target && m_target->IsBossKeyUnavailable())
        m_basicPage->NoteBossKeyUnavailable();
    m_loginPage = new LoginSettingsPage(client);
    m_basicPage->setGeometry(pages);
    m_loginPage->setGeometry(pages);
    m_loginPage->hide();

    connect(m_ok, &QAbstractButton::clicked, this, &SettingsDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &SettingsDialog::reject);
    connect(m_apply, &QAbstractButton::clicked, this, &SettingsDialog::OnApply);
    connect(m_tab, &SkinnedTabWidget::SelectionChanged, this, &SettingsDialog::OnTabChanged);
    for (SettingsPage* page : std::initializer_list<SettingsPage*>{m_basicPage, m_loginPage})
        connect(page, &SettingsPage::Changed, m_apply, [this] { m_apply->setEnabled(true); });
}

void SettingsDialog::OnInitDialog() {
    LoadFrameImages();
    m_apply->SetSkinImage(u"../Skin/btnApply.png"_s, 4);
    m_ok->SetSkinImage(u"../Skin/btnOK.png"_s, 3);
    m_cancel->SetSkinImage(u"../Skin/btnCancel.png"_s, 3);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere on the pages is the default command, OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

// Both pages must save before Settings is written, or the file would miss their values. A failed
// write is only reported: the new values stay in memory and are still applied, and OK still closes
// the dialog.
void SettingsDialog::SaveAndApply() {
    m_basicPage->Save(m_target);
    m_loginPage->Save();
    Settings& config = Settings::Instance();
    if (!config.Save())
        MsgBox(ProgramName(),
               u"设置未能保存到%1：\n%2"_s.arg(config.FilePath(), config.SaveError()),
               MsgBoxFlags::kIconInformation);
    ApplyAlwaysOnTop();
}

// Reads the shared settings, not the controls, so it serves both after a save and after a restore.
// Without a target it does nothing.
void SettingsDialog::ApplyAlwaysOnTop() const {
    if (m_target)
        m_target->ApplyAlwaysOnTop(Settings::Instance().m_alwaysTop != 0);
}

void SettingsDialog::accept() {
    SaveAndApply();
    done(kIdOk);
}

void SettingsDialog::OnApply() {
    SaveAndApply();
    // Marks the current values as stored; a Cancel from here on restores nothing unless a page
    // changes again.
    m_apply->setEnabled(false);
}

void SettingsDialog::reject() {
    // Only the memory goes back: what an Apply wrote to the file stays there.
    if (m_apply->isEnabled()) {
        // Both pages restore before the target is updated, since ApplyAlwaysOnTop reads the
        // restored value from Settings.
        m_basicPage->Restore();
        m_loginPage->Restore();
        ApplyAlwaysOnTop();
    }
    SkinnedDialog::reject();
}

void SettingsDialog::OnTabChanged(int index) {
    if (index == 0) {
        m_basicPage->show();
        m_loginPage->hide();
        return;
    }
    ShowLoginPageIfLoggedIn();
}

// Shows the login page only after a fresh check of the login state. The check can alter the
// remembered login, so the page reloads when the two snapshots differ, and it does so before the
// guest test, so that the hidden page is current too.
void SettingsDialog::ShowLoginPageIfLoggedIn() {
    const auto before = RememberedLogin();
    ReadLoginState();
    if (RememberedLogin() != before)
        m_loginPage->Reload();
    // Zero and negative states count as a guest. The pages are swapped only further down, so a
    // guest coming from the basic page still has it on screen when the tab goes back to 0.
    if (LoginState() <= 0) {
        MsgBox(ProgramName(), u"您目前是“游客身份”，无法使用自动登录！\n\n请登录后再设置。"_s,
               MsgBoxFlags::kIconInformation);
        m_tab->SetCurFocus(0);
        return;
    }
    m_basicPage->hide();
    m_loginPage->show();
}
