#include "skin/message_box_dialog.h"

#include "skin/dialog_units.h"
#include "skin/msg_box_flags.h"
#include "skin/plain_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOkId = 1066;
constexpr int kCancelId = 1009;

struct ButtonSetRule {
    std::array<int, 3> ids; // left to right, 0 where the set has fewer
    int focus;              // 0: the box sets no focus
    bool closeGreyed;
};

// Indexed by flags & 15.
constexpr std::array<ButtonSetRule, 6> kButtonSets{{
    {{kOkId, 0, 0}, 0, false},
    {{kOkId, kCancelId, 0}, 0, false},
    {{1061, 1062, 1063}, 1061, true},
    {{1064, 1065, kCancelId}, 1064, false},
    {{1064, 1065, 0}, 1064, true},
    {{1062, kCancelId, 0}, 1062, false},
}};

// Extra width a button row needs besides its buttons, by the number of buttons.
constexpr std::array<int, 4> kRowMargins{0, 40, 50, 55};

constexpr int kTextMargin = 10;
constexpr int kIconTextGap = 20;
constexpr int kFewLinesDrop = 8;
constexpr int kSpaceBelowText = 60;
constexpr int kRowBottomMargin = 10;
constexpr int kButtonGap = 5;
constexpr int kChoiceGap = 8;

int RightEdge(const QRect& rect) {
    return rect.x() + rect.width();
}

int BottomEdge(const QRect& rect) {
    return rect.y() + rect.height();
}

// The length of the longest line, a line feed counting with the line it ends.
qsizetype LongestLine(const QString& text) {
    qsizetype longest = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype feed = text.indexOf(u'\n', start);
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        longest = std::max(longest, end - start);
        if (feed < 0)
            break;
        start = end;
    }
    return longest;
}

} // namespace

MessageBoxDialog::MessageBoxDialog(QWidget* parent)
    : SkinnedDialog(Caption, parent)
    , m_textLabel(new PlainLabel(Client()))
    , m_iconLabel(new PlainLabel(Client()))
    , m_choice(new QCheckBox(Client())) {
    SetClientSize(DialogUnits::Size(316, 180));
    setWindowTitle(u"秀场消息"_s);
    m_iconLabel->setObjectName(u"1060"_s);
    m_iconLabel->setGeometry(DialogUnits::Rect(8, 8, 21, 20));
    m_textLabel->setObjectName(u"1068"_s);
    m_textLabel->setText(u"Static"_s);
    m_textLabel->setGeometry(DialogUnits::Rect(40, 12, 260, 40));
    m_choice->setObjectName(u"choice"_s);
    m_choice->hide();

    AddButton("1061", u"终止"_s, MsgBoxResult::kAbort, DialogUnits::Rect(8, 140, 50, 14));
    AddButton("1062", u"重试(&R)"_s, MsgBoxResult::kRetry, DialogUnits::Rect(62, 140, 50, 14));
    AddButton("1063", u"忽略(&I)"_s, MsgBoxResult::kIgnore, DialogUnits::Rect(116, 140, 50, 14));
    AddButton("1064", u"是(&Y)"_s, MsgBoxResult::kYes, DialogUnits::Rect(170, 140, 50, 14));
    AddButton("1065", u"否(&N)"_s, MsgBoxResult::kNo, DialogUnits::Rect(8, 159, 50, 14));
    AddButton("1066", u"确定"_s, MsgBoxResult::kOk, DialogUnits::Rect(62, 159, 50, 14));
    AddButton("1009", u"取消"_s, MsgBoxResult::kCancel, DialogUnits::Rect(116, 159, 50, 14));
}

void MessageBoxDialog::AddButton(const char* id, const QString& text, int result,
                                 const QRect& place) {
    auto* button = new QPushButton(text, Client());
    button->setObjectName(QLatin1StringView(id));
    button->setGeometry(place);
    // Cancel ends the box through the cancel path, every other button through the OK path.
    connect(button, &QPushButton::clicked, this, [this, result] {
        if (result == MsgBoxResult::kCancel) {
            reject();
            return;
        }
        m_answer = result;
        accept();
    });
}

void MessageBoxDialog::SetMessage(const QString& caption, const QString& text, unsigned flags) {
    m_caption = caption;
    m_text = text;
    m_flags = flags;
}

void MessageBoxDialog::SetChoice(const QString& text) {
    m_choice->setText(text);
}

bool MessageBoxDialog::IsChoiceTaken() const {
    return !m_choice->text().isEmpty() && m_choice->isChecked();
}

void MessageBoxDialog::reject() {
    m_answer = MsgBoxResult::kCancel;
    SkinnedDialog::reject();
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

QPushButton* MessageBoxDialog::Button(int id) const {
    return Client()->findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QList<QPushButton*> MessageBoxDialog::ButtonSet() const {
    const unsigned set = m_flags & 15u;
    if (set >= kButtonSets.size())
        return {};
    QList<QPushButton*> buttons;
    for (const int id : kButtonSets[set].ids) {
        if (id != 0)
            buttons.append(Button(id));
    }
    return buttons;
}

void MessageBoxDialog::ApplyButtonSet(const QList<QPushButton*>& buttons) {
    const unsigned set = m_flags & 15u;
    if (set >= kButtonSets.size())
        return;
    const QList<QPushButton*> all = Client()->findChildren<QPushButton*>();
    for (QPushButton* button : all)
        button->setVisible(buttons.contains(button));
    m_choice->setVisible(!m_choice->text().isEmpty());
    const ButtonSetRule& rule = kButtonSets[set];
    if (rule.focus != 0)
        Button(rule.focus)->setFocus();
    if (rule.closeGreyed)
        SetCloseEnabled(false);
    if (set == MsgBoxFlags::kOk)
        QApplication::beep();
}

QIcon MessageBoxDialog::LoadIcon() const {
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (m_flags & ~15u) {
    case MsgBoxFlags::kIconError:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case MsgBoxFlags::kIconQuestion:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case MsgBoxFlags::kIconWarning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case MsgBoxFlags::kIconInformation:
        break;
    default:
        return {};
    }
    return style()->standardIcon(icon, nullptr, this);
}

void MessageBoxDialog::OnInitDialog() {
    LoadFrameImages();
    if (m_caption.isEmpty() && parentWidget())
        m_caption = parentWidget()->window()->windowTitle();
    setWindowTitle(m_caption);

    const QList<QPushButton*> buttons = ButtonSet();
    ApplyButtonSet(buttons);
    const QIcon icon = LoadIcon();
    if (!icon.isNull())
        QApplication::beep();
    Layout(!icon.isNull(), buttons);
    m_iconLabel->SetIcon(icon);
    // Without an icon the text starts where the icon would be; its label must not cover it.
    m_iconLabel->setVisible(!icon.isNull());
    m_iconLabel->SetBackgroundColor(kBackgroundColor);
    m_textLabel->SetBackgroundColor(kBackgroundColor);
}

void MessageBoxDialog::Layout(bool withIcon, const QList<QPushButton*>& buttons) {
    const qsizetype lineCount = m_text.count(u'\n') + 1;
    // The box is sized by the extent of the first N characters of the whole text as one line,
    // N being the length of its longest line, measured in the application's default font: the
    // stand-in for the platform's default font, which a fresh device context carries. The
    // extent's height is the height of one line in the fonts that draw those characters. The
    // label then draws in its own font.
    const QSize extent = QFontMetrics(QApplication::font())
                             .size(Qt::TextSingleLine, m_text.left(LongestLine(m_text)));

    QRect text(kTextMargin, kTextMargin, extent.width(), int(lineCount) * extent.height());
    if (withIcon) {
        text.moveTo(m_iconLabel->width() + kIconTextGap,
                    m_iconLabel->y() + (lineCount <= 2 ? kFewLinesDrop : 0));
    }
    m_textLabel->setText(m_text);
    m_textLabel->setGeometry(text);
    if (buttons.isEmpty())
        return;

    // The check box goes under the text; the buttons move down by its height.
    int choiceHeight = 0;
    if (!m_choice->text().isEmpty()) {
        m_choice->adjustSize();
        m_choice->move(text.x(), BottomEdge(text) + kChoiceGap);
        choiceHeight = m_choice->height() + kChoiceGap;
    }
    // In window coordinates: the window keeps its top-left corner.
    const QRect textInWindow = text.translated(ClientRect().topLeft());
    const int count = int(buttons.size());
    const int choiceRight =
        choiceHeight > 0 ? ClientRect().x() + RightEdge(m_choice->geometry()) + kTextMargin : 0;
    const int minimumWidth =
        std::max(count * Button(kOkId)->width() + kRowMargins[count], choiceRight);
    resize(std::max(RightEdge(textInWindow) + kTextMargin, minimumWidth),
           BottomEdge(textInWindow) + choiceHeight + kSpaceBelowText);
    PlaceButtonRow(buttons);
}

void MessageBoxDialog::PlaceButtonRow(const QList<QPushButton*>& buttons) {
    const QSize size = Button(kOkId)->size();
    const int w = size.width();
    const QPoint client = ClientRect().topLeft();
    const int top = height() - kRowBottomMargin - size.height() - client.y();
    const int centre = width() / 2 - client.x();
    QList<int> lefts;
    switch (buttons.size()) {
    case 1:
        lefts = {centre - w / 2};
        break;
    case 2:
        lefts = {centre - w - kButtonGap, centre + kButtonGap};
        break;
    default:
        lefts = {centre - w / 2 - w - kButtonGap, centre - w / 2, centre + w / 2 + kButtonGap};
        break;
    }
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->move(lefts[i], top);
}
