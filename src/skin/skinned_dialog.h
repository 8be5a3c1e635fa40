#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>

// Base of the program's own dialogs: a frameless window that paints its own flat border,
// skinned caption strip (caption image, icon, title) and image caption buttons, and fills its
// client area with one background colour. A drag on the caption or the border moves it and a
// drag on the edges of a resizable one (one with a maximise box) resizes it; the window
// system does both where it can, as it alone may place windows on some desktops.
//
// Derived dialogs put their controls into Client(), whose coordinates are the dialog's
// client coordinates, and do their set-up in OnInitDialog(), which runs once just before the
// dialog is first shown (for exec() too). Results follow the platform's dialogs: OK gives 1,
// Cancel, Esc and the close command give 2.
class SkinnedDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinnedDialog)

public:
    // What the frame has, as the style bits of a dialog template.
    enum StyleFlag : unsigned {
        Border = 0x01,      // a flat border of the frame width
        Caption = 0x02,     // a caption strip above the client area (implies the border)
        SysMenu = 0x04,     // the close button
        MinimizeBox = 0x08, // the platform's minimise button (the skin draws it with maximise)
        MaximizeBox = 0x10, // minimise and maximise buttons; double click toggles maximised
        Child = 0x20,       // lives inside its parent instead of being a top-level window
    };
    Q_DECLARE_FLAGS(Style, StyleFlag)

    // System commands, with the platform's values.
    enum SysCommand : int {
        kScMinimize = 0xF020,
        kScMaximize = 0xF030,
        kScClose = 0xF060,
        kScRestore = 0xF120,
    };

    // Where a window point lies; the button codes are the platform's hit-test codes.
    enum HitCode : int {
        kHitNowhere = 0,
        kHitClient = 1,
        kHitCaption = 2,
        kHitMinButton = 8,
        kHitMaxButton = 9,
        kHitBorder = 18,
        kHitClose = 20,
    };

    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr QColor kBackgroundColor{225, 232, 238};
    static constexpr QColor kBorderColor{204, 204, 204};

    // Frame sizes in pixels: left and right frame, top and bottom frame, caption strip.
    struct FrameMetrics {
        int frameX = 0;
        int frameY = 0;
        int caption = 0;
    };

    explicit SkinnedDialog(Style style, QWidget* parent = nullptr);
    ~SkinnedDialog() override;

    Style FrameStyle() const { return m_style; }
    FrameMetrics Metrics() const;

    // The content area below the caption; controls are its children.
    QWidget* Client() const { return m_client; }
    // The client area in window coordinates (origin at the window's top-left corner).
    QRect ClientRect() const;
    // Sizes the window so that its client area gets this size.
    void SetClientSize(const QSize& size);

    QColor BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const QColor& color);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& color);

    // Loads the caption image and the three caption-button strips from the skin folder, in
    // that order, repainting after each one that loads. A missing image is not drawn.
    void LoadFrameImages();

    // Frame parts in window coordinates.
    QRect CaptionRect() const;
    QRect IconRect() const;
    QRect CaptionTextRect() const;
    // The rectangle of kHitClose, kHitMaxButton or kHitMinButton.
    QRect ButtonRect(HitCode button) const;
    HitCode HitTest(const QPoint& windowPos) const;
    // The window edges a press at this point resizes: none outside the border, or when the
    // dialog is not resizable or is maximised. Near a corner both of its edges.
    Qt::Edges ResizeEdgesAt(const QPoint& windowPos) const;

    // Runs a system command as the window menu or a caption button would.
    void SendSysCommand(SysCommand command);
    // A disabled close command ignores the close button, the close command and the window
    // manager's close requests.
    void SetCloseEnabled(bool enabled);
    bool IsCloseEnabled() const { return m_closeEnabled; }

    // A drag the dialog carries out itself, where the window system could not take it.
    bool IsDragging() const { return m_dragging; }

public slots:
    void reject() override;

protected:
    // Set-up of a derived dialog; runs once, just before the first show.
    virtual void OnInitDialog();
    // Carries out a system command: close, minimise, maximise or restore.
    virtual void OnSysCommand(SysCommand command);
    // Hand a drag to the window system, which moves or resizes the window with the pointer
    // until the button goes up; false when it cannot.
    virtual bool StartSystemMove();
    virtual bool StartSystemResize(Qt::Edges edges);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    enum class Look { kNormal, kHover, kPressed };

    bool HasFrame() const;
    bool HasCaption() const;
    bool HasMinMaxButtons() const;
    Look LookOf(HitCode button) const;

    void PaintBorder(QPainter& painter) const;
    void PaintCaption(QPainter& painter) const;
    void PaintButtons(QPainter& painter) const;
    void PaintButton(QPainter& painter, const QImage& strip, HitCode button) const;
    void LoadFrameImage(QImage& target, const QString& path, bool opaque);

    bool IsResizable() const;
    void NcMouseMove(HitCode hit, const QPoint& windowPos);
    void NcButtonDown(HitCode hit, const QPoint& windowPos, const QPoint& globalPos);
    void NcButtonUp(HitCode hit);
    void StartPendingDrag(const QPoint& globalPos);
    void StartMove();
    void DragTo(const QPoint& globalPos);
    void EndSystemMove();

    Style m_style;
    QWidget* m_client = nullptr;
    QColor m_backgroundColor = kBackgroundColor;
    QColor m_borderColor = kBorderColor;
    QImage m_captionImage;
    QImage m_minimizeImage;
    QImage m_maximizeImage;
    QImage m_closeImage;
    HitCode m_hotButton = kHitNowhere;
    QPoint m_dragAnchor;
    // A press that starts a move or a resize once the mouse has gone far enough with the
    // button held, so clicks and double clicks stay clicks.
    bool m_dragPending = false;
    Qt::Edges m_pendingEdges;
    bool m_dragging = false;
    bool m_systemMoving = false;
    bool m_pressed = false;
    bool m_initialised = false;
    bool m_closeEnabled = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SkinnedDialog::Style)
