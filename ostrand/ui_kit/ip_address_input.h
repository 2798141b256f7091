#pragma once
// The dotted-quad address input: four number fields separated by dots. The caret moves from
// field to field while typing, a field is clamped to 0..255 when it loses the focus, and the
// whole address (always with three dots) is reported after every change. It shows no errors.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLineEdit;

class IpAddressInput : public QWidget {
    Q_OBJECT
public:
    IpAddressInput(const QString &value, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    // A page's redraw: fills the fields from the value (an empty value changes nothing).
    void setValue(const QString &value);

    // The four fields' texts joined by "." (empty fields included) reported to onChanged.
    void _notifyChange();
    void _initializeFromValue();
    void _validateAndFormatField(int index);
    void _moveToNextField(int index);
    void _moveToPreviousField(int index);
    // Key navigation for a field; answers whether the key was used up.
    bool _handleKeyEvent(QKeyEvent *event, int index);

    // The clamped text of a field leaving the focus: "" for a non-number, "0" below 0, "255"
    // above 255, else the number without leading zeros; an empty text stays empty.
    static QString clampPart(const QString &text);
    // What the input filters keep of a typed or pasted text: its digits, at most three.
    static QString filterTyped(const QString &text);

    QLineEdit *field(int index) const { return _fields.at(static_cast<size_t>(index)); }
    QString address() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int indexOf(QObject *field) const;
    QString _value;
    std::function<void(const QString &)> _onChanged;
    std::array<QLineEdit *, 4> _fields{};
};
