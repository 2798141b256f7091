/*
 * Repeats a send action as a coroutine on the event loop and keeps the panel's widgets in step
 * with it. The button calls _startSend(), which turns the field texts into a plan and spawns
 * runSeries(); that counts successes and calls redraw() after each one. _sending says that a
 * series is alive and is cleared by the series itself, while _stop is a request it looks at
 * between steps. So after a stop the panel stays in its sending state until the series has
 * noticed.
 */
#include "ui_kit/loop_send_panel.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "core/tool/error_hooks.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace loop_send {

// "5" and "20" give 5 sends at 100 ms with intervalRaised set; "abc" gives 1 send, and so does a
// number too large for an int, since toInt fails on both. "0" and "-3" are integers and make the
// plan invalid.
Plan plan(const QString &countText, const QString &intervalText)
{
    Plan result;
    bool ok = false;
    const int count = countText.trimmed().toInt(&ok);
    result.count = ok ? count : 1;
    const int interval = intervalText.trimmed().toInt(&ok);
    result.interval = ok ? interval : 0;
    result.valid = result.count > 0;
    // A single send is followed by no wait, so its interval is left as typed: "1" and "20" stay 1
    // and 20.
    if (result.valid && result.count > 1 && result.interval < leastInterval) {
        result.interval = leastInterval;
        result.intervalRaised = true;
    }
    return result;
}

// Short slices let a stop take effect within about 100 ms instead of after the whole interval.
// Zero or a negative interval gives an empty list, so there is no wait.
QList<int> waitSlices(int interval)
{
    QList<int> slices;
    for (int remaining = interval; remaining > 0; remaining -= sliceMs)
        slices.append(std::min(remaining, sliceMs));
    return slices;
}

} // namespace loop_send

namespace {

const QColor themeBlue = QColor::fromRgba(0xFF19549C);

QLineEdit *makeField(const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setFixedSize(120, 35);
    // A hint for on-screen keyboards; it filters nothing, so plan() still has to cope with other
    // text.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 8px 10px; "
                                        "background: white; color: black; }"
                                        "QLineEdit:read-only { color: #FF757575; }"));
    return field;
}

QLabel *fixedLabel(int width, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedWidth(width);
    label->setWordWrap(true);
    return label;
}

class ClickableIcon : public SvgIcon {
public:
    using SvgIcon::SvgIcon;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onTap)
            guarded(onTap);
    }
};

} // namespace

LoopSendPanel::LoopSendPanel(const QString &title, SendAction onSend, QWidget *parent)
    : QWidget(parent), _title(title), _onSend(std::move(onSend))
{
    setObjectName(QStringLiteral("loopSendPanel"));
    // A plain QWidget subclass does not paint its style-sheet border without this attribute. The
    // object name in the rule keeps the border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#loopSendPanel { border: 1px solid #E2E2E2; border-radius: 4px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    _titleLabel = new QLabel(_title, this);
    _titleLabel->setStyleSheet(QStringLiteral("color: #19549C; font-size: 14px; font-weight: 700;"));
    column->addWidget(_titleLabel);
    column->addSpacing(10);

    auto *intervalRow = new QHBoxLayout;
    _intervalLabel = fixedLabel(100, this);
    _interval = makeField(QStringLiteral("1000"), this);
    _intervalLimit = fixedLabel(100, this);
    intervalRow->addWidget(_intervalLabel);
    intervalRow->addWidget(_interval);
    intervalRow->addWidget(_intervalLimit);
    intervalRow->addStretch(1);
    column->addLayout(intervalRow);
    column->addSpacing(20);

    auto *countRow = new QHBoxLayout;
    _countLabel = fixedLabel(80, this);
    _count = makeField(QStringLiteral("1"), this);
    countRow->addWidget(_countLabel);
    countRow->addWidget(_count);
    countRow->addStretch(1);
    column->addLayout(countRow);
    column->addSpacing(20);

    _action = new InsButton({}, this);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(_action);
    actionRow->addStretch(1);
    column->addLayout(actionRow);
    column->addSpacing(20);

    auto *successRow = new QHBoxLayout;
    _success = new QLabel(this);
    _success->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700;"));
    auto *reset = new ClickableIcon(kit::iconPath("refresh"), 18, themeBlue, this);
    reset->setCursor(Qt::PointingHandCursor);
    reset->onTap = [this] { _resetCount(); };
    _reset = reset;
    successRow->addWidget(_success);
    successRow->addSpacing(8);
    successRow->addWidget(_reset);
    successRow->addStretch(1);
    column->addLayout(successRow);

    // Has to stay last: watch() runs redraw() at once, and redraw() uses the labels, fields and
    // buttons made above. It also gives the action button its first title and handler.
    kit::watch(this, [this] { redraw(); });
}

LoopSendPanel::~LoopSendPanel() = default;

QWidget *LoopSendPanel::resetIcon() const { return _reset; }

QString LoopSendPanel::successText() const
{
    return translate(QStringLiteral("sentSuccessCount")) + QStringLiteral(": ") + QString::number(_successCount);
}

// Brings the widgets in line with _sending and _successCount, so it must follow a change to
// either. The one button serves as both "send" and "stop", with its handler swapped here.
void LoopSendPanel::redraw()
{
    _intervalLabel->setText(translate(QStringLiteral("sendIntervalFunction")));
    _intervalLimit->setText(translate(QStringLiteral("IntervalLimit")));
    _countLabel->setText(translate(QStringLiteral("sendCount")));
    _interval->setReadOnly(_sending);
    _count->setReadOnly(_sending);
    InsButtonParams button;
    if (_sending) {
        button.title = QStringLiteral("stop");
        button.color = Qt::red;
        button.onPressed = [this] { _stopSend(); };
    } else {
        button.title = QStringLiteral("send");
        button.color = themeBlue;
        button.onPressed = [this] { _startSend(); };
    }
    _action->setParams(button);
    _success->setText(successText());
    _reset->setVisible(!_sending && _successCount > 0);
}

void LoopSendPanel::_startSend()
{
    // Two series at once would share _stop and _successCount.
    if (_sending)
        return;
    // Cleared before the check, so a refused start also shows 0; hence the redraw in that branch.
    _successCount = 0;
    const loop_send::Plan plan = loop_send::plan(_count->text(), _interval->text());
    if (!plan.valid) {
        redraw();
        ToastService::showToast(translate(QStringLiteral("invalidParams")));
        return;
    }
    if (plan.intervalRaised)
        _interval->setText(QString::number(loop_send::leastInterval));
    // Must come before the spawn: a flag left from an earlier stop would end the new series before
    // its first send.
    _stop = false;
    _sending = true;
    redraw();
    spawn(runSeries(QPointer<LoopSendPanel>(this), _onSend, plan.count, plan.interval));
}

// A send already under way is not cancelled; if it succeeds it still counts.
void LoopSendPanel::_stopSend() { _stop = true; }

void LoopSendPanel::_resetCount()
{
    _successCount = 0;
    redraw();
}

// Runs on the event loop; the panel may go away at any wait, so it is only reached through the
// guarded pointer, and a series whose panel is gone stops before its next send.
QCoro::Task<void> LoopSendPanel::runSeries(QPointer<LoopSendPanel> self, SendAction onSend, int count, int interval)
{
    // The try surrounds the whole loop, so a send that throws ends the series instead of being
    // skipped, and the closing steps below still run.
    try {
        for (int i = 0; i < count && self && !self->_stop; ++i) {
            // With no action set, each round counts as failed but the waits still take place.
            const bool ok = onSend ? co_await onSend() : false;
            // The panel may have been deleted during the co_await, so self is tested again before
            // use.
            if (ok && self) {
                ++self->_successCount;
                self->redraw();
            }
            if (!self || self->_stop)
                break;
            // No wait follows the last send: 3 sends at 250 ms wait twice.
            if (i < count - 1) {
                for (int slice : loop_send::waitSlices(interval)) {
                    // Leaves only the slice loop; the outer loop's condition then ends the series.
                    if (!self || self->_stop)
                        break;
                    co_await timing::sleep(std::chrono::milliseconds(slice));
                }
            }
        }
    } catch (...) {
        LogUtils::d(QString::fromUtf8("LoopSendPanel loop send error: ") + error_hooks::describeCurrentException());
    }
    if (self) {
        self->_sending = false;
        self->redraw();
        // Emitted after _sending is cleared, so a connected slot can start the next series
        // directly.
        emit self->seriesFinished();
    }
}
