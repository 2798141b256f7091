#pragma once
// The form's address editors: InsIpInput (four decimal boxes joined by ".") and InsMacInput
// (six hexadecimal boxes joined by ":"). Both report the whole address after every edit and
// report the empty text when every box is empty. Neither refuses values on its own: a part
// above 255 or an incomplete address is refused by the form before anything is written.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class InsInput;
class QLineEdit;

class InsIpInput : public QWidget {
    Q_OBJECT
public:
    InsIpInput(const QString &value, bool disabled, std::function<void(const QString &)> onChanged,
               QWidget *parent = nullptr);

    // A redraw: a value other than the last one given is split again ("a.b.c.d" gives its four
    // parts, anything else four empty parts).
    void setValue(const QString &value);

    QLineEdit *box(int index) const { return _boxes.at(static_cast<size_t>(index)); }
    QStringList parts() const { return _parts; }
    // The four parts split from a value.
    static QStringList splitValue(const QString &value);

private:
    void onEdited(int index, const QString &text);
    void showParts();

    QString _value;
    QStringList _parts;
    bool _disabled;
    bool _filled = false; // the boxes' fill was applied
    std::function<void(const QString &)> _onChanged;
    std::array<QLineEdit *, 4> _boxes{};
};

class InsMacInput : public QWidget {
    Q_OBJECT
public:
    InsMacInput(const QString &value, bool disabled, std::function<void(const QString &)> onChanged,
                QWidget *parent = nullptr);

    // A redraw: "" empties the six parts, a value of six ":"-separated pieces gives them, any
    // other value leaves the parts as they are.
    void setValue(const QString &value);

    InsInput *box(int index) const { return _boxes.at(static_cast<size_t>(index)); }
    QStringList parts() const { return _parts; }

private:
    void onEdited(int index, const QString &text);
    void showParts();

    QStringList _parts;
    bool _disabled;
    std::function<void(const QString &)> _onChanged;
    std::array<InsInput *, 6> _boxes{};
};
