#pragma once
// The kind of parameter set the settings pages show, held once per settings navigation.
// The navigation creates the holder with itself as parent; a page finds it with of(page).
// Nothing in the program sends it an event yet: it stays in its initial state, and a change
// request is accepted and leaves the state as it is.
#include <QObject>
#include <QString>

class QWidget;

enum class ParameterSetType { port };

// "ParameterSetType.port".
QString parameterSetTypeName(ParameterSetType type);

struct ParameterTypeState {
    ParameterSetType type = ParameterSetType::port;
    int value = 0;
    bool operator==(const ParameterTypeState &) const = default;
};

// The initial state: port and 0.
inline constexpr ParameterTypeState ParameterTypeInitial{ParameterSetType::port, 0};

// The events of the holder, compared by value.
struct ParameterTypeEvent {
    enum class Kind { change };
    Kind kind = Kind::change;
    bool operator==(const ParameterTypeEvent &) const = default;
};

// The request to change the kind of parameter set.
struct ParameterTypeChangeEvent : ParameterTypeEvent {
    ParameterTypeChangeEvent() : ParameterTypeEvent{Kind::change} {}
};

class ParameterTypeBloc : public QObject {
    Q_OBJECT
public:
    explicit ParameterTypeBloc(QObject *parent = nullptr);

    // The holder of the nearest widget from page upwards (page, its parent widget, ...) that
    // has one as a direct child; nullptr when none has.
    static ParameterTypeBloc *of(QWidget *page);

    const ParameterTypeState &state() const { return _state; }
    // Takes an event; ignored once closed.
    void add(const ParameterTypeEvent &event);
    // Ends the holder: later events are ignored.
    void close();
    bool isClosed() const { return _closed; }

signals:
    void stateChanged(const ParameterTypeState &state);

private:
    void _onParameterSetTypeChanged(const ParameterTypeChangeEvent &event);

    ParameterTypeState _state = ParameterTypeInitial;
    bool _closed = false;
};
