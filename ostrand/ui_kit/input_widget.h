#pragma once
// The labelled one-line text input (InputWidget) and the path field that takes a dropped file
// (InputDragWidget). Both keep the text the page passes in step with what they show: a
// non-empty value that differs from the field replaces it (caret at the end), an empty value
// empties the field, otherwise the field keeps its text.
#include "ui_kit/design_size.h"

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class SvgIcon;

// An input filter: turns a typed or pasted text into the text the field keeps.
using InputFormatter = std::function<QString(const QString &)>;

namespace input_formatters {
InputFormatter maxLength(int length);
InputFormatter digitsOnly();
} // namespace input_formatters

struct OutlineBorder {
    QColor color = QColor::fromRgba(0xFF7A7A7A);
    double width = 1;
    double radius = 0;
};

struct InputWidgetParams {
    QString label;                         // shown as given followed by " :"; empty: no caption
    Dim labelWidth = 120;
    Dim width = 300;
    Dim height = 35;
    bool fixedWidth = false;               // true: the field is width wide; else it takes the row
    QString value;
    bool enabled = true;
    std::function<void(const QString &)> onChanged;
    bool obscureText = false;
    std::vector<InputFormatter> inputFormatters;
    QString hintText;
    std::optional<QColor> hintColor;       // black when absent
    double hintSize = 18;
    std::optional<QMargins> contentPadding; // 5 left and right when absent
    bool filled = false;
    std::optional<QColor> fillColor;       // #FFF4F5F6 when absent
    std::optional<OutlineBorder> border;
    std::optional<OutlineBorder> enabledBorder;
    std::optional<OutlineBorder> focusedBorder;
    QWidget *prefixIcon = nullptr;         // owned
    QWidget *suffixIcon = nullptr;         // owned
    std::optional<QColor> cursorColor;
    bool numberKeyboard = false;
};

// Keeps a line edit's text in step with a value given by the page.
void syncFieldText(QLineEdit *field, const QString &value);

class InputWidget : public QWidget {
    Q_OBJECT
public:
    explicit InputWidget(InputWidgetParams params, QWidget *parent = nullptr);
    // A page's redraw with new parameters.
    void setParams(InputWidgetParams params);
    void setValue(const QString &value);
    const InputWidgetParams &params() const { return _params; }
    QLineEdit *field() const { return _field; }
    QLabel *captionLabel() const { return _caption; }
    QWidget *fieldFrame() const { return _frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    void restyleFrame();
    // The frame width that shows the whole hint (0 without one).
    int hintRoomNeeded() const;
    InputWidgetParams _params;
    QLabel *_caption;
    QWidget *_frame;
    QLineEdit *_field;
};

struct InputDragWidgetParams {
    QString label;                                   // empty: no caption
    QString value;                                   // the path to show
    std::function<void(const QString &)> onChanged;
    std::function<void(const QString &)> onDrop;
    std::function<void()> onTap;                     // pages open their file dialog here
};

class InputDragWidget : public QWidget {
    Q_OBJECT
public:
    explicit InputDragWidget(InputDragWidgetParams params, QWidget *parent = nullptr);
    void setValue(const QString &value);

    // A completed drop: the first local file of the drop becomes the field's text and is
    // reported to onChanged, then onDrop. A drop without a file changes nothing.
    void _handleDragDone(const QList<QUrl> &urls);

    bool hovering() const { return _hover; }
    QLineEdit *field() const { return _field; }
    QWidget *dropArea() const { return _area; }
    SvgIcon *icon() const { return _icon; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHover(bool hover);
    void redraw();
    InputDragWidgetParams _params;
    bool _hover = false;
    QLabel *_caption;
    QWidget *_area;
    QLineEdit *_field;
    SvgIcon *_icon;
};
