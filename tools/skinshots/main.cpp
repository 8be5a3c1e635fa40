// Shows the skinned dialogs on the current display and saves a screenshot of each into the
// folder named on the command line. Run it from a program folder, so that "../Skin/" holds the
// skin images; without them it draws stand-in images into a temporary tree.

#include "skin/flat_line_edit.h"
#include "skin/image_button.h"
#include "skin/input_box_dialog.h"
#include "skin/message_box_dialog.h"
#include "skin/program_icon.h"
#include "skin/skinned_dialog.h"
#include "skin/transparent_text.h"
#include "ui/exit_prompt.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pixels added on each side of a shot by SaveArea, so an area 420 wide gives a picture 444 wide.
constexpr int kMargin = 12;

// Runs a nested event loop for a fixed time, so that show, paint and window manager events are
// handled before the screen is grabbed. It waits for no particular condition, and it needs the
// QApplication to exist already.
void Settle(int ms = 400) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The screen around an area, as the user sees it, window manager and all.
void SaveArea(const QRect& area, const QString& folder, const QString& name) {
    const QRect around = area.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    // Window id 0 grabs from the screen itself rather than from one widget, so whatever lies over
    // or beside the area lands in the picture too.
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, around.x(), around.y(), around.width(), around.height());
    const QString path = QDir(folder).filePath(name + u".png"_s);
    // A failed write is reported on stderr and the run goes on; stdout lists only the pictures
    // that were written.
    if (!picture.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void Save(const QWidget& window, const QString& folder, const QString& name) {
    // The frame is the window's own: its geometry is all there is to see.
    SaveArea(window.geometry(), folder, name);
}

// Delivers the event synchronously: the widget's handler has run by the time this returns. The
// real pointer does not move. `button` is the one that changed, NoButton for a move, while
// `buttons` are those held after the event, so a release passes NoButton there.
void SendMouse(QWidget& widget, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(widget.mapToGlobal(local)),
                      button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Draws one slice per colour, side by side, with the gap after each slice, the last included.
// Three 19 by 19 slices with a gap of 1 give a 60 by 19 image whose slices start at x = 0, 20 and
// 40.
QImage Strip(const QList<QColor>& colors, QSize slice, int gap = 0) {
    QImage strip((slice.width() + gap) * int(colors.size()), slice.height(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the gaps and the one-pixel rim of each slice
    // are never painted, so they must be cleared here.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QRect cell(int(i) * (slice.width() + gap), 0, slice.width(), slice.height());
        painter.fillRect(cell.adjusted(1, 1, -1, -1), colors[i]);
        painter.setPen(colors[i].darker(160));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence -2
        // where the fill uses -1: both end on the same pixels.
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
    return strip;
}

// Stand-in skin images for a tree that has none yet.
std::unique_ptr<QTemporaryDir> MakeStandInTree() {
    auto tree = std::make_unique<QTemporaryDir>();
    QDir root(tree->path());
    root.mkpath(u"Skin"_s);
    root.mkpath(u"Velora"_s);
    const QSize button(19, 19);
    const QList<QColor> looks{QColor(90, 140, 190), QColor(120, 170, 220), QColor(60, 100, 150)};
    for (const QString& name : {u"minbtn.png"_s, u"maxbtn.png"_s, u"closebtn.png"_s})
        Strip(looks, button, 1).save(root.filePath(u"Skin/"_s + name));
    QImage caption(8, 23, QImage::Format_RGB32);
    QPainter painter(&caption);
    QLinearGradient shade(0, 0, 0, 23);
    shade.setColorAt(0, QColor(250, 252, 255));
    shade.setColorAt(1, QColor(200, 215, 230));
    painter.fillRect(caption.rect(), shade);
    // Finishes painting before the image is saved; otherwise the painter would stay active on it
    // until the function returns.
    painter.end();
    // Qt cannot write GIF; the caption image is read by content, so PNG data serves.
    caption.save(root.filePath(u"Skin/head_bg.gif"_s), "PNG");
    // Three slices of 90 by 40 without a gap, matching the count of 3 that DemoFrame passes to
    // SetSkinImage.
    Strip({QColor(240, 240, 240), QColor(255, 230, 180), QColor(250, 200, 120)}, {90, 40})
        .save(root.filePath(u"Skin/button001.png"_s));
    // Changes the directory for the whole process, so that "../Skin/" now leads into the temporary
    // tree. The caller must keep the returned object, since its destructor deletes the tree.
    QDir::setCurrent(root.filePath(u"Velora"_s));
    return tree;
}

struct MessageCase {
    const char* name;
    QString text;
    // In the numbered cases the digit in the name is flags modulo 16: 49 gives 1 and 53 gives 5,
    // both leaving 48 for the warning.
    unsigned flags;
};

void ShootMessageBoxes(const QString& folder) {
    const QList<MessageCase> cases{
        {"msgbox-0-ok-information", u"设置已保存。"_s, 64},
        {"msgbox-1-okcancel-warning", u"确定要退出星幕秀场吗？"_s, 49},
        {"msgbox-2-abortretryignore-error", u"无法连接到服务器。\n请检查网络后重试。"_s, 18},
        {"msgbox-3-yesnocancel-question", u"是否保存对设置的修改？"_s, 35},
        {"msgbox-4-yesno-question", u"发现新版本，是否现在更新？"_s, 36},
        {"msgbox-5-retrycancel-warning", u"下载更新文件失败。\n文件：Velora.exe\n是否重试？"_s, 53},
        {"msgbox-no-icon", u"没有找到该房间"_s, 0},
        {"msgbox-short-first-line",
         u"提示\n\n最多只能打开五个直播房间，请您先关闭一个房间，再操作!"_s, 64},
        {"msgbox-settings-not-saved",
         u"设置未能保存到/home/user/.local/share/Qn/Velora/Velora.ini：\nNo space left on device"_s,
         64},
    };
    for (const MessageCase& item : cases) {
        // A new box for each case carries nothing over from the last one, and it is gone before
        // the next is shown.
        MessageBoxDialog box;
        box.SetMessage(u"星幕秀场"_s, item.text, item.flags);
        // show() returns at once, where exec() would block until somebody answered the box.
        box.show();
        Settle();
        Save(box, folder, QLatin1StringView(item.name));
    }
    // A page that keeps raising dialogs is offered to stop them.
    MessageBoxDialog page;
    page.SetMessage(u"星幕秀场"_s, u"房间已关闭"_s, 48);
    page.SetChoice(u"禁止此网页再显示对话框"_s);
    page.show();
    Settle();
    Save(page, folder, u"msgbox-page-stop-choice"_s);
}

void ShootInputBox(const QString& folder) {
    InputBoxDialog box;
    box.setWindowTitle(u"星幕秀场"_s);
    box.SetQuestion(u"网页 localhost 询问：\n请输入您的昵称"_s, u"小雨"_s,
                    u"禁止此网页再显示对话框"_s);
    box.show();
    Settle();
    Save(box, folder, u"input-box"_s);
}

void ShootExitPrompt(const QString& folder) {
    ExitPrompt prompt;
    prompt.show();
    Settle();
    Save(prompt, folder, u"exit-prompt"_s);
    // Hover over the close button, as the frame draws it.
    const QPoint close = prompt.ButtonRect(SkinnedDialog::kHitClose).center();
    SendMouse(prompt, QEvent::MouseMove, close, Qt::NoButton, Qt::NoButton);
    // The window is already up and only has to repaint, so a shorter wait is used.
    Settle(200);
    Save(prompt, folder, u"exit-prompt-close-hover"_s);
}

// A frame with every caption button and a few skinned controls in its client area.
class DemoFrame final : public SkinnedDialog {
public:
    DemoFrame()
        : SkinnedDialog(Caption | SysMenu | MinimizeBox | MaximizeBox) {
        setWindowTitle(u"星幕秀场 - 皮肤演示"_s);
        SetClientSize({420, 220});
        // The controls are parented to the client area, which deletes them; no pointer needs to be
        // kept.
        auto* button = new ImageButton(Client());
        button->setObjectName(u"1000"_s);
        button->move(16, 16);
        button->SetSkinImage(u"../Skin/button001.png"_s, 3);
        button->setText(u"大厅"_s);
        button->SetTextRect(QRect(22, 0, 68, 40));
        button->SetKeepBackground(true);
        auto* edit = new FlatLineEdit(Client());
        edit->setObjectName(u"1008"_s);
        edit->setGeometry(130, 24, 180, 24);
        edit->setText(u"请输入房间号或房间地址"_s);
        auto* text = new TransparentText(Client());
        text->setObjectName(u"1069"_s);
        // 16 + 388 = 404, which leaves the same margin of 16 on the right of the 420 wide client
        // area.
        text->setGeometry(16, 80, 388, 60);
        text->setAlignment(Qt::AlignHCenter);
        text->SetTextColor(QColor(200, 40, 40));
        text->setText(
            u"错误：网络连接失败，请检查您的网络设置。这段文字会在控件内自动换行并居中显示。"_s);
    }

protected:
    void OnInitDialog() override { LoadFrameImages(); }
};

void ShootFrame(const QString& folder) {
    DemoFrame frame;
    frame.move(200, 150);
    frame.show();
    Settle();
    Save(frame, folder, u"frame"_s);

    const QPoint maximise = frame.ButtonRect(SkinnedDialog::kHitMaxButton).center();
    SendMouse(frame, QEvent::MouseMove, maximise, Qt::NoButton, Qt::NoButton);
    // The release is held back until after the shot, so the button is caught while pressed.
    SendMouse(frame, QEvent::MouseButtonPress, maximise, Qt::LeftButton, Qt::LeftButton);
    Settle(200);
    Save(frame, folder, u"frame-maximise-pressed"_s);
    const QPoint caption = frame.CaptionRect().center() - QPoint(80, 0);
    // Moves off the button with the left button still held, so that the release lands on the
    // caption and not on the maximise button.
    SendMouse(frame, QEvent::MouseMove, caption, Qt::NoButton, Qt::LeftButton);
    SendMouse(frame, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);

    // The drag outline half way through a drag.
    SendMouse(frame, QEvent::MouseButtonPress, caption, Qt::LeftButton, Qt::LeftButton);
    SendMouse(frame, QEvent::MouseMove, caption + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    Settle(200);
    // The outline reaches beyond the window, so the area joins the frame's rectangle with a copy
    // shifted by the drag distance; it grows by 60 in width and 40 in height.
    SaveArea(frame.geometry().united(frame.geometry().translated(60, 40)), folder,
             u"frame-drag-outline"_s);
    SendMouse(frame, QEvent::MouseButtonRelease, caption + QPoint(60, 40), Qt::LeftButton,
              Qt::NoButton);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt has already taken out the options it handles itself, such as -platform, so two entries
    // mean the program name and the folder.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: velora-skinshots <output folder>\n");
        return 2;
    }
    // Must be made absolute before MakeStandInTree changes the current directory, or a relative
    // folder would end up inside the temporary tree and be deleted with it.
    const QString folder = QDir(arguments[1]).absolutePath();
    QDir().mkpath(folder);
    std::unique_ptr<QTemporaryDir> standIns;
    if (!QFile::exists(u"../Skin/closebtn.png"_s)) {
        std::fprintf(stderr, "no skin images in ../Skin; using stand-ins\n");
        standIns = MakeStandInTree();
    }
    QApplication::setWindowIcon(ProgramIcon());
    ShootMessageBoxes(folder);
    ShootInputBox(folder);
    ShootExitPrompt(folder);
    ShootFrame(folder);
    return 0;
}
