#pragma once
// The common base of the small option values shown in select rows (the print barcode dialog,
// the QR setting codes): each option gives the title it is shown with.
#include <QString>

class UIOption {
public:
    virtual ~UIOption() = default;
    virtual QString optionTitle() const = 0;
};

// An option that holds one integer, sent to the printer unchanged. Two options of one type are
// equal when their integers are.
template <class Self>
class IntOption : public UIOption {
public:
    constexpr IntOption() = default;
    constexpr explicit IntOption(int value) : _value(value) {}
    constexpr int value() const { return _value; }
    friend constexpr bool operator==(const Self &a, const Self &b) { return a.value() == b.value(); }

private:
    int _value = 0;
};
