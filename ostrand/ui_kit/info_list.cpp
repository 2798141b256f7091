/*
 * Builds the widgets that show results per device and the progress of a download. InfoGroup stacks
 * titled InfoList widgets, and both draw their text through styledLabel in one common style; their
 * content is fixed at construction. InsProgress can change afterwards: update stores the new
 * figures and redraw carries them to the bar and the labels.
 */
#include "ui_kit/info_list.h"

#include "ui_kit/design_size.h"
#include "ui_kit/kit_support.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace info_list {

const TextStyle &textStyle()
{
    static const TextStyle style{QColor::fromRgba(0xFF333333), 14, 400, {}, false};
    return style;
}

int getLabelMaxWidth(const QList<InfoItem> &items, const TextStyle &style)
{
    const QFontMetrics metrics(style.font());
    int widest = 0;
    // The gap is added after the maximum, so a widest label of 80 pixels gives 100.
    for (const InfoItem &item : items)
        widest = std::max(widest, metrics.horizontalAdvance(item.label));
    return widest + gapWidth;
}

} // namespace info_list

namespace {

// A label in the fixed style; its line height is 1.5 times the font size.
QLabel *styledLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are inserted; the other way round the <br> tags would
    // show as text. The text goes in with the last arg call, so a "%1" inside it is left alone.
    // The line height becomes 150%.
    label->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                       .arg(info_list::lineHeight * 100)
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    label->setFont(info_list::textStyle().font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(info_list::textStyle().color.name()));
    return label;
}

} // namespace

InfoList::InfoList(QList<InfoItem> items, QWidget *parent) : QWidget(parent), _items(std::move(items))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the column in the middle.
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column);
    outer->addStretch(1);
    // An empty list shows one blank label, and the label width stays 0 with no cells recorded.
    if (_items.isEmpty()) {
        column->addWidget(new QLabel(QString(), this));
        return;
    }
    _labelWidth = info_list::getLabelMaxWidth(_items, info_list::textStyle());
    for (const InfoItem &item : _items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        QLabel *label = styledLabel(item.label, this);
        // Every row gets the same fixed width, which lines the messages up although each row has
        // its own layout.
        label->setFixedWidth(_labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QLabel *message = styledLabel(item.message, this);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(label, 0, Qt::AlignTop);
        // The column width already includes one gap, but right alignment leaves that to the left
        // of the text. This spacing is what separates label and message.
        row->addSpacing(info_list::gapWidth);
        // Top alignment keeps the label beside the first line when a message wraps.
        row->addWidget(message, 1, Qt::AlignTop);
        column->addLayout(row);
        // Cells are appended in item order, so the same index finds an item, its label and its
        // message.
        _labels.append(label);
        _messages.append(message);
    }
}

InfoGroup::InfoGroup(QList<InfoGroupItem> groups, QWidget *parent) : QWidget(parent), _groups(std::move(groups))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without groups a single blank label is shown, and the title and list collections stay empty.
    if (_groups.isEmpty()) {
        column->addWidget(new QLabel(QString(), this));
        return;
    }
    for (const InfoGroupItem &group : _groups) {
        QLabel *title = styledLabel(group.title, this);
        column->addWidget(title, 0, Qt::AlignLeft);
        column->addSpacing(10);
        // Each list measures only its own items, so label columns can differ in width between
        // groups.
        auto *list = new InfoList(group.items, this);
        column->addWidget(list, 0, Qt::AlignLeft);
        _titles.append(title);
        _lists.append(list);
    }
}

namespace {

// Paints a track with a filled part on the left. Setting fraction does not repaint by itself, so
// whoever changes it must call update afterwards.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget *parent) : QWidget(parent) {}
    double fraction = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(0x1F000000));
        // Values outside the range are limited for painting only: 150 percent fills the bar, while
        // the percentage text still says 150.
        const double f = std::clamp(fraction, 0.0, 1.0);
        p.fillRect(QRectF(0, 0, width() * f, height()), QColor::fromRgba(0xFF0D6271));
    }
};

} // namespace

InsProgress::InsProgress(const QString &label, double percent, const QString &status, QWidget *parent)
    : QWidget(parent), _labelText(label), _percent(percent), _status(status)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 20);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row);
    _label = new QLabel(_labelText, this);
    _bar = new ProgressBar(this);
    _percentLabel = new QLabel(this);
    _statusLabel = new QLabel(this);
    row->addWidget(_label);
    row->addSpacing(20);
    row->addWidget(_bar);
    row->addSpacing(20);
    row->addWidget(_percentLabel);
    row->addSpacing(20);
    // A status with its reason can be long: it wraps in the room the row has left.
    _statusLabel->setWordWrap(true);
    _statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_statusLabel, 1);
    row->addStretch(0); // the free room while no status is shown
    // redraw writes to the bar and both changing labels, so they must be created before it is
    // registered here.
    kit::watch(this, [this] { redraw(); });
}

QString InsProgress::percentText(double percent)
{
    char buffer[64];
    // to_chars ignores the locale and writes no terminating zero, so the length comes from
    // result.ptr. The shortest form of a double fits well within the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, percent);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 45 gains ".0" and 12.5 stays as it is. Exponent forms such as "1e+20", infinities and NaN
    // are left without the suffix.
    if (std::isfinite(percent) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QStringLiteral("%");
}

void InsProgress::update(double percent, const QString &status)
{
    _percent = percent;
    _status = status;
    redraw();
}

QString InsProgress::shownPercent() const { return percentText(_percent); }

// The comparison is exact, so 99.9 still shows the status and 100 hides it.
bool InsProgress::statusShown() const { return _percent != 100 && !_status.isEmpty(); }

void InsProgress::redraw()
{
    _bar->setFixedSize(Dim::screen(0.2).round(), 20);
    // The cast is valid because the constructor only ever stores a ProgressBar in _bar. A
    // percentage of 45 becomes the fraction 0.45.
    static_cast<ProgressBar *>(_bar)->fraction = _percent / 100.0;
    _bar->update();
    _percentLabel->setText(shownPercent());
    _statusLabel->setText(_status);
    // The text is set even when hidden, so visibility depends on statusShown alone.
    _statusLabel->setVisible(statusShown());
}
