#pragma once
// The two dialog frames: WidgetDialog (every modal form dialog: title bar, body, optional button
// row) and AlertToast (the result dialog with a single "close" button).
#include <QDialog>
#include <QList>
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
    double width = 0.4;                          // fraction of the window width, or pixels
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
    // The frame width for the current window.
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

private:
    void apply();
    WidgetDialogParams _params;
    QLabel *_title = nullptr;
    QWidget *_close = nullptr;
    QWidget *_buttonRow = nullptr;
    QWidget *_body = nullptr;
};

class WidgetDialog : public QDialog {
    Q_OBJECT
public:
    // parent: a widget of the window the dialog belongs to (it is centred over that window).
    explicit WidgetDialog(WidgetDialogParams params, QWidget *parent = nullptr);
    WidgetDialogFrame *frame() const { return _frame; }
    // Shows the dialog modally and returns at once; it deletes itself once it has closed.
    void present();
    // Whether a tap outside the frame closes the dialog (off unless the page asks for it). When
    // on, the dialog covers its window with a dimmed, see-through barrier and the frame sits in
    // its middle. Set it before present(): a dialog already shown keeps its opaque background.
    void setDismissOnOutsideTap(bool on);
    bool dismissOnOutsideTap() const { return _dismissOutside; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    WidgetDialogFrame *_frame;
    bool _dismissOutside = false;
};

// The result dialog: content fitted to its height and one text button "close". Pressing it
// closes the dialog first and then runs onClosed. A tap outside does nothing.
class AlertToast : public QDialog {
    Q_OBJECT
public:
    AlertToast(QWidget *content, std::function<void()> onClosed = {}, QWidget *parent = nullptr);
    QWidget *content() const { return _content; }
    QAbstractButton *closeButton() const { return _closeButton; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *_content;
    QAbstractButton *_closeButton;
    std::function<void()> _onClosed;
};

namespace alert_dialog {
// Shows content in an AlertToast over the window of context and returns at once (the dialog is
// not awaited). The returned pointer is valid until the dialog closes.
AlertToast *showCustomDialog(QWidget *context, QWidget *content, std::function<void()> onClosed = {});
} // namespace alert_dialog
