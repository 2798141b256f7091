#pragma once
// The two dialog frames: WidgetDialog (every modal form dialog: title bar, body, optional button
// row) and AlertToast (the result dialog with a single "close" button). Both sit on a
// DialogBarrier: a modal window over the whole window they belong to, which shows that window
// dimmed beneath the frame.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class SvgIcon;
class QAbstractButton;
class QLabel;

struct WidgetDialogParams {
    QWidget *content = nullptr;                  // required; the dialog takes ownership
    std::optional<QList<QWidget *>> buttons;     // shown in a row under the content
    double width = 0.4;                          // fraction of the window width, or pixels; 0: the content's own width
    bool absoluteWidth = false;                  // width in pixels; also the light-blue body
    std::function<void()> onClose;               // run by the close icon instead of closing
    std::optional<QString> title;                // shown as given; none: an empty title bar
    bool closable = false;                       // the title bar shows the close icon
};

// The frame itself (title bar and body); WidgetDialog shows it modally.
class WidgetDialogFrame : public QWidget {
    Q_OBJECT
public:
    explicit WidgetDialogFrame(WidgetDialogParams params, QWidget *parent = nullptr);
    const WidgetDialogParams &params() const { return _params; }
    // The frame width for the current window: the given width, or the content's own where it
    // needs more.
    int frameWidth() const;
    QLabel *titleLabel() const { return _title; }
    // The close icon, or nullptr when the dialog is not closable.
    QWidget *closeButton() const { return _close; }
    // The button row, or nullptr when no buttons were given.
    QWidget *buttonRow() const { return _buttonRow; }
    QWidget *body() const { return _body; }

signals:
    // The close icon was tapped and no onClose was given.
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    WidgetDialogParams _params;
    QLabel *_title = nullptr;
    QWidget *_close = nullptr;
    QWidget *_buttonRow = nullptr;
    QWidget *_body = nullptr;
};

// A modal window that covers the whole window of its parent and holds a frame in its middle.
// Beneath the frame it shows that window as it looked when the dialog opened, dimmed (black at
// 54 %). It is opaque: it looks the same on a display with and without a compositor, where a
// see-through window would turn black. A tap beside the frame goes to tappedOutside().
class DialogBarrier : public QDialog {
    Q_OBJECT
public:
    explicit DialogBarrier(QWidget *parent);
    // The dim laid over the window beneath.
    static QColor dim() { return QColor(0, 0, 0, 138); }

protected:
    // The frame held in the middle (set once by the subclass).
    void setFrame(QWidget *frame);
    QWidget *heldFrame() const { return _held; }
    virtual void tappedOutside() {}
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Covers the window again and takes a fresh picture of it.
    void place();
    QWidget *_held = nullptr;
    QPixmap _beneath;
    bool _placing = false;
};

class WidgetDialog : public DialogBarrier {
    Q_OBJECT
public:
    // parent: a widget of the window the dialog belongs to (it is centred over that window).
    explicit WidgetDialog(WidgetDialogParams params, QWidget *parent = nullptr);
    WidgetDialogFrame *frame() const { return _frame; }
    // Shows the dialog modally and returns at once; it deletes itself once it has closed.
    void present();
    // Whether a tap beside the frame closes the dialog (off unless the page asks for it).
    void setDismissOnOutsideTap(bool on) { _dismissOutside = on; }
    bool dismissOnOutsideTap() const { return _dismissOutside; }

protected:
    void tappedOutside() override;

private:
    WidgetDialogFrame *_frame;
    bool _dismissOutside = false;
};

// The result dialog: a frame titled "resultTitle" with the content at its own size and one text
// button "close". Pressing it closes the dialog first and then runs onClosed. A tap outside does
// nothing.
class AlertToast : public DialogBarrier {
    Q_OBJECT
public:
    AlertToast(QWidget *content, std::function<void()> onClosed = {}, QWidget *parent = nullptr);
    QWidget *content() const { return _content; }
    QAbstractButton *closeButton() const { return _closeButton; }
    WidgetDialogFrame *frame() const { return _frame; }

private:
    QWidget *_content;
    WidgetDialogFrame *_frame;
    QAbstractButton *_closeButton;
    std::function<void()> _onClosed;
};

namespace alert_dialog {
// Shows content in an AlertToast over the window of context and returns at once (the dialog is
// not awaited). The returned pointer is valid until the dialog closes.
AlertToast *showCustomDialog(QWidget *context, QWidget *content, std::function<void()> onClosed = {});
} // namespace alert_dialog
