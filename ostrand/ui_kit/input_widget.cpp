/*
 * Builds two captioned rows: a one-line text field with optional formatters, icons and borders,
 * and a read-only path field that takes a dropped file. Both constructors create the child widgets
 * once and hand redraw to kit::watch; redraw then derives sizes, fonts, styles and text from
 * _params. Text from the user passes through the formatters or the drop handler to the page's
 * callbacks, but it is not written to _params.value. The page therefore passes an accepted text
 * back through a setter, because a later redraw shows _params.value again.
 */
#include "ui_kit/input_widget.h"

#include "core/tool/spawn.h"
#include "ui_kit/app_colors.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/kit_support.h"

#include <algorithm>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace input_formatters {
// Counts UTF-16 units, as QString does: with length 3, "12345" becomes "123". A negative length
// keeps the whole text, as QString::left defines it.
InputFormatter maxLength(int length)
{
    return [length](const QString &text) { return text.left(length); };
}
InputFormatter digitsOnly()
{
    return [](const QString &text) {
        QString out;
        // isDigit() also accepts the digits of other scripts, so the limit of 128 narrows it to 0
        // to 9: "1a2" gives "12".
        for (const QChar c : text)
            if (c.isDigit() && c.unicode() < 128)
                out.append(c);
        return out;
    };
}
} // namespace input_formatters

void syncFieldText(QLineEdit *field, const QString &value)
{
    // An empty value is handled apart so that a field that is already empty gets no needless
    // clear().
    if (value.isEmpty()) {
        if (!field->text().isEmpty())
            field->clear();
        return;
    }
    // Equal text is left alone: setText would move the caret to the end and drop the undo history
    // each time the page passes back what was just typed.
    if (value != field->text()) {
        field->setText(value);
        field->setCursorPosition(static_cast<int>(value.size()));
    }
}

namespace {

// fromRgba reads 0xAARRGGBB, so the leading FF makes both colours opaque.
const QColor fieldGrey = QColor::fromRgba(0xFF7A7A7A);
const QColor dropBlue = QColor::fromRgba(0xFF2196F3);

QLabel *makeCaption(QWidget *parent)
{
    auto *caption = new QLabel(parent);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return caption;
}

// The row of a captioned field: its margins, the gap that ends it, and the caption (hidden
// without a label).
void layOutCaptionRow(QWidget *widget, QLabel *caption, const QString &label, int captionWidth)
{
    // The cast relies on both constructors installing a QHBoxLayout as the widget's own layout.
    auto *row = static_cast<QHBoxLayout *>(widget->layout());
    const int vertical = Dim::h(15).round();
    row->setContentsMargins(0, vertical, 0, vertical);
    // The gap is found by position, so it has to stay the last item of the row. An item that is no
    // spacer is left as it is.
    if (QSpacerItem *gap = row->itemAt(row->count() - 1)->spacerItem())
        gap->changeSize(Dim::w(10).round(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    caption->setVisible(!label.isEmpty());
    caption->setText(label + QStringLiteral(" :"));
    caption->setStyleSheet(AppTextStyle::setColorStyle().css());
    // The page's width for its captions, or more where the caption needs more (longer texts
    // in some languages): a caption is never cut.
    caption->ensurePolished();
    // Measured after the style sheet is applied and polished, so the metrics belong to the
    // caption's final font. For a text of 150 px this gives 152, which wins over a captionWidth of
    // 120.
    const int needed = label.isEmpty() ? 0 : caption->fontMetrics().horizontalAdvance(caption->text()) + 2;
    caption->setFixedWidth(std::max(captionWidth, needed));
}

// The field's text at size 25 (scaled); while it is empty, its hint at the hint's own size.
void setFieldFont(QLineEdit *field, double hintSize = 0)
{
    QFont f = field->font();
    // The hint has its own size only while it is visible: with hintSize 18 an empty field uses 18
    // px, and the first character switches it to the scaled 25. The default hintSize of 0 turns
    // this off.
    const bool showsHint = hintSize > 0 && field->text().isEmpty() && !field->placeholderText().isEmpty();
    f.setPixelSize(std::max(1, showsHint ? static_cast<int>(std::lround(hintSize)) : Dim::font(25).round()));
    if (f != field->font())
        field->setFont(f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
InputWidget::InputWidget(InputWidgetParams params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    // The row is caption, frame, gap, in this order; layOutCaptionRow looks for the gap at the
    // end.
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    _caption = makeCaption(this);
    row->addWidget(_caption);
    _frame = new QWidget(this);
    _frame->setObjectName(QStringLiteral("inputFrame"));
    // Lets the plain QWidget paint the background and border that restyleFrame sets by style
    // sheet.
    _frame->setAttribute(Qt::WA_StyledBackground);
    auto *inner = new QHBoxLayout(_frame);
    inner->setSpacing(4);
    _field = new QLineEdit(_frame);
    _field->installEventFilter(this);
    if (_params.prefixIcon) {
        _params.prefixIcon->setParent(_frame);
        inner->addWidget(_params.prefixIcon);
    }
    inner->addWidget(_field, 1);
    if (_params.suffixIcon) {
        _params.suffixIcon->setParent(_frame);
        inner->addWidget(_params.suffixIcon);
    }
    row->addWidget(_frame);
    row->addSpacing(0); // the trailing gap, set in redraw
    // textChanged also fires for setText and clear, so the font follows a value set by the page as
    // well as typing.
    connect(_field, &QLineEdit::textChanged, this, [this] { setFieldFont(_field, _params.hintSize); });
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &typed) {
        QString text = typed;
        // The formatters run in list order, each on the result of the one before. They are read
        // from _params at every edit, so those from a later setParams apply without a new
        // connection.
        for (const InputFormatter &format : _params.inputFormatters)
            text = format(text);
        // setText emits textChanged but not textEdited, so this handler does not call itself. The
        // caret stays where the user was typing, or moves to the end if the text became shorter
        // than that.
        if (text != typed) {
            const int cursor = std::min(_field->cursorPosition(), static_cast<int>(text.size()));
            _field->setText(text);
            _field->setCursorPosition(cursor);
        }
        if (_params.onChanged) {
            // A copy, because the callback may call setParams and so replace the function that is
            // running. It receives the formatted text, not the typed one.
            const auto onChanged = _params.onChanged;
            guarded([&] { onChanged(text); });
        }
    });
    kit::watch(this, [this] { redraw(); });
}

void InputWidget::setParams(InputWidgetParams params)
{
    // Icons are part of the first build; later parameters keep the icons already shown.
    params.prefixIcon = _params.prefixIcon;
    params.suffixIcon = _params.suffixIcon;
    _params = std::move(params);
    redraw();
}

void InputWidget::setValue(const QString &value)
{
    // Both have to match: after typing, the field can differ from an unchanged _params.value, and
    // the redraw is then needed to put the value back.
    if (value == _params.value && _field->text() == value)
        return;
    _params.value = value;
    redraw();
}

void InputWidget::redraw()
{
    layOutCaptionRow(this, _caption, _params.label, _params.labelWidth.round());
    _frame->setFixedHeight(_params.height.round());
    if (_params.fixedWidth) {
        // The requested width grows when the hint would not fit: width 100 with a hint that needs
        // 118 gives 118.
        _frame->setFixedWidth(std::max(_params.width.round(), hintRoomNeeded()));
        _frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // Lifts the limits that setFixedWidth left behind when an earlier redraw had fixedWidth
        // set.
        _frame->setMinimumWidth(0);
        _frame->setMaximumWidth(QWIDGETSIZE_MAX);
        _frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QMargins padding = _params.contentPadding.value_or(QMargins(5, 0, 5, 0));
    _frame->layout()->setContentsMargins(padding);
    _field->setEnabled(_params.enabled);
    _field->setReadOnly(!_params.enabled);
    _field->setEchoMode(_params.obscureText ? QLineEdit::Password : QLineEdit::Normal);
    // Set before setFieldFont, which reads the placeholder to decide between the hint's size and
    // the text's.
    _field->setPlaceholderText(_params.hintText);
    _field->setInputMethodHints(_params.numberKeyboard ? Qt::ImhDigitsOnly
                                                       : (_params.obscureText ? Qt::ImhHiddenText | Qt::ImhNoPredictiveText
                                                                              : Qt::ImhNone));
    setFieldFont(_field, _params.hintSize);
    QPalette palette = _field->palette();
    palette.setColor(QPalette::PlaceholderText, _params.hintColor.value_or(QColor(Qt::black)));
    _field->setPalette(palette);
    // Hidden text shows one "•" (U+2022) per character, whatever the style's own mask.
    QString fieldCss = QStringLiteral("QLineEdit { border: none; background: transparent; color: black;"
                                      " lineedit-password-character: 8226;");
    if (_params.cursorColor)
        fieldCss += QStringLiteral(" selection-background-color: %1;").arg(argbName(*_params.cursorColor));
    fieldCss += QStringLiteral(" }");
    kit::setStyleSheet(_field, fieldCss);
    // If this changes the text, textChanged picks the font size again, so the size chosen above
    // need not foresee the new value.
    syncFieldText(_field, _params.value);
    restyleFrame();
}

int InputWidget::hintRoomNeeded() const
{
    if (_params.hintText.isEmpty())
        return 0;
    // The hint at its own size, the field's 2 px on each side, the frame's padding, border and icons.
    QFont hintFont = _field->font();
    // The same size rule as in setFieldFont, but without asking whether the field is empty: the
    // width must not jump when text is typed.
    hintFont.setPixelSize(std::max(1, static_cast<int>(std::lround(_params.hintSize > 0 ? _params.hintSize : Dim::font(25).value))));
    const QMargins padding = _params.contentPadding.value_or(QMargins(5, 0, 5, 0));
    int icons = 0;
    // Each visible icon adds its width and one layout spacing; the field itself is skipped.
    for (int i = 0; i < _frame->layout()->count(); ++i)
        if (QWidget *w = _frame->layout()->itemAt(i)->widget(); w && w != _field && !w->isHidden())
            icons += std::max(w->sizeHint().width(), w->minimumWidth()) + _frame->layout()->spacing();
    const int border = static_cast<int>(std::ceil(_params.border.value_or(OutlineBorder{}).width));
    // With a hint of 100 px, paddings of 5, no icons and a border of 1 this is 100 + 4 + 10 + 0 +
    // 2 + 2 = 118.
    return QFontMetrics(hintFont).horizontalAdvance(_params.hintText) + 4 + padding.left() + padding.right() + icons + 2 * border + 2;
}

void InputWidget::restyleFrame()
{
    const OutlineBorder base = _params.border.value_or(OutlineBorder{});
    // Either state falls back to border, and then to the default OutlineBorder; focusedBorder does
    // not fall back to enabledBorder.
    OutlineBorder border = _params.enabledBorder.value_or(base);
    if (_field->hasFocus())
        border = _params.focusedBorder.value_or(base);
    const QColor fill = _params.filled ? _params.fillColor.value_or(QColor::fromRgba(0xFFF4F5F6)) : QColor(Qt::transparent);
    // The selector names the frame, so the border and background do not spread to the field and
    // icons inside it.
    kit::setStyleSheet(_frame, QStringLiteral("#inputFrame { background: %1; border: %2px solid %3; border-radius: %4px; }")
                                   .arg(argbName(fill))
                                   .arg(border.width)
                                   .arg(argbName(border.color))
                                   .arg(border.radius));
}

bool InputWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Qt moves the focus before it sends these events, so hasFocus() in restyleFrame already gives
    // the new state. The event still goes on to the field.
    if (watched == _field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        restyleFrame();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
InputDragWidget::InputDragWidget(InputDragWidgetParams params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    _caption = makeCaption(this);
    row->addWidget(_caption);
    _area = new QWidget(this);
    _area->setObjectName(QStringLiteral("dropArea"));
    _area->setAttribute(Qt::WA_StyledBackground);
    _area->setAcceptDrops(true);
    _area->setCursor(Qt::PointingHandCursor);
    _area->installEventFilter(this);
    auto *inner = new QHBoxLayout(_area);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *fieldBox = new QWidget(_area);
    fieldBox->setObjectName(QStringLiteral("dropField"));
    fieldBox->setAttribute(Qt::WA_StyledBackground);
    fieldBox->setFixedSize(350, 35);
    auto *fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(6, 0, 8, 0);
    _field = new QLineEdit(fieldBox);
    _field->setReadOnly(true);
    _field->setFocusPolicy(Qt::NoFocus);
    // A line edit accepts drops by default; with that off, a drag over the field goes to _area,
    // whose events are filtered below.
    _field->setAcceptDrops(false);
    _field->installEventFilter(this);
    _field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: black; padding: 0; }"));
    _field->setTextMargins(0, 0, 0, 0);
    _field->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(_field, 1);
    _icon = new SvgIcon(kit::iconPath("folder_open"), 16, fieldGrey, fieldBox);
    fieldRow->addWidget(_icon);
    inner->addWidget(fieldBox);
    row->addWidget(_area);
    row->addSpacing(0);
    kit::watch(this, [this] { redraw(); });
}

void InputDragWidget::setValue(const QString &value)
{
    _params.value = value;
    redraw();
}

void InputDragWidget::redraw()
{
    layOutCaptionRow(this, _caption, _params.label, 120);
    // No hintSize is passed, so the path always has the scaled size 25.
    setFieldFont(_field);
    syncFieldText(_field, _params.value);
    // The box is 350 px wide, so the tooltip gives the whole of a longer path.
    _field->setToolTip(_field->text());
    kit::setStyleSheet(_area,
        QStringLiteral("#dropArea { border-radius: 4px; border: %1; }"
                       "#dropField { border: 1px solid #FF7A7A7A; background: %2; }")
            .arg(_hover ? QStringLiteral("2px solid %1").arg(argbName(dropBlue)) : QStringLiteral("none"),
                 _hover ? QStringLiteral("#1A2196F3") : QStringLiteral("#FFF4F5F6")));
    _icon->setIcon(kit::iconPath(_hover ? "file" : "folder_open"));
    _icon->setTint(_hover ? dropBlue : fieldGrey);
}

void InputDragWidget::setHover(bool hover)
{
    if (_hover == hover)
        return;
    _hover = hover;
    redraw();
}

void InputDragWidget::_handleDragDone(const QList<QUrl> &urls)
{
    // Has to come before the new text: ending the hover redraws, and redraw would put the old
    // _params.value back over the path.
    setHover(false);
    QString path;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            path = url.toLocalFile();
            break;
        }
    }
    // Reached with no path when the drop held no URLs or only remote ones; the hover look has
    // already been removed by then.
    if (path.isEmpty())
        return;
    _field->setText(path);
    _field->setCursorPosition(static_cast<int>(path.size()));
    _field->setToolTip(path);
    // onChanged may destroy this widget, in which case onDrop is not called. Both callbacks are
    // copied beforehand so that neither is read from _params after the page's code has run.
    QPointer<InputDragWidget> self(this);
    const auto onChanged = _params.onChanged;
    const auto onDrop = _params.onDrop;
    if (onChanged)
        guarded([&] { onChanged(path); });
    if (self && onDrop)
        guarded([&] { onDrop(path); });
}

bool InputDragWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _area) {
        // The drag events are answered completely here and return true, so _area's own handlers do
        // not see them.
        switch (event->type()) {
        case QEvent::DragEnter:
            // Any drag is accepted and highlighted, whatever it carries; whether it holds a local
            // file is checked only on the drop.
            static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
            setHover(true);
            return true;
        case QEvent::DragMove:
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            setHover(false);
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            drop->acceptProposedAction();
            _handleDragDone(drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>{});
            return true;
        }
        default:
            break;
        }
    }
    if ((watched == _area || watched == _field) && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const auto onTap = _params.onTap; // the page may replace the parameters in its callback
        if (mouse->button() == Qt::LeftButton && onTap)
            guarded(onTap);
        // On the field the release is consumed for every mouse button; on _area it continues to
        // the base class.
        return watched == _field;
    }
    return QWidget::eventFilter(watched, event);
}
