#pragma once
// Repeats one device action a chosen number of times at a chosen interval and counts the
// successes. The page supplies the action; the panel owns repetition, timing, stop and count.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class InsButton;
class QLabel;
class QLineEdit;
class SvgIcon;

namespace loop_send {
// What a series will do, read from the two fields: the count (1 when not an integer), the
// interval in ms (0 when not an integer, raised to 100 when more than one send follows).
struct Plan {
    int count = 1;
    int interval = 0;
    bool valid = false;          // count above 0
    bool intervalRaised = false; // the interval field must be rewritten to "100"
};
Plan plan(const QString &countText, const QString &intervalText);
// The pieces in which an interval is waited: slices of at most 100 ms (250 -> 100, 100, 50).
QList<int> waitSlices(int interval);
inline constexpr int leastInterval = 100;
inline constexpr int sliceMs = 100;
} // namespace loop_send

class LoopSendPanel : public QWidget {
    Q_OBJECT
public:
    // One send; answers true when it succeeded. It may throw: the series then ends (logged).
    using SendAction = std::function<QCoro::Task<bool>()>;

    LoopSendPanel(const QString &title, SendAction onSend, QWidget *parent = nullptr);
    ~LoopSendPanel() override;

    // Starts a series (the "send" button).
    void _startSend();
    // Asks the running series to stop at its next check (the "stop" button).
    void _stopSend();
    // Sets the success count back to 0 (the refresh icon).
    void _resetCount();

    int successCount() const { return _successCount; }
    bool sending() const { return _sending; }
    QLineEdit *intervalField() const { return _interval; }
    QLineEdit *countField() const { return _count; }
    InsButton *actionButton() const { return _action; }
    QWidget *resetIcon() const;
    QString successText() const;

signals:
    // A series has ended (all sends done, stopped, or failed).
    void seriesFinished();

private:
    static QCoro::Task<void> runSeries(QPointer<LoopSendPanel> self, SendAction onSend, int count, int interval);
    void redraw();

    QString _title;
    SendAction _onSend;
    int _successCount = 0;
    bool _sending = false;
    bool _stop = false;
    QLabel *_titleLabel;
    QLabel *_intervalLabel;
    QLabel *_intervalLimit;
    QLabel *_countLabel;
    QLineEdit *_interval;
    QLineEdit *_count;
    InsButton *_action;
    QLabel *_success;
    QWidget *_reset;
};
