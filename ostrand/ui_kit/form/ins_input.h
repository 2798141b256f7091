#pragma once
// InsInput: the form's text editor for one-line text, numbers ("inputNumber"), passwords and
// multi-line text ("textarea"). Its owner hands it the value at every redraw (setParams /
// setText) and hears of every change through onChanged; it writes nowhere else.
//
// Typing is filtered in this order: "inputNumber" keeps only the leading "-?digits" part, a
// maxLength above 0 cuts the text, a pattern keeps only the characters that match it. When an
// "inputNumber" box loses the focus its number is corrected: with min and max both given as 0
// to plain decimal (007 -> 7), else brought into the limits that are given (a value within them
// stays as typed); then onChanged hears the text.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

struct InsInputParams {
    QString text;
    QString type = QStringLiteral("input"); // "input", "inputNumber", "password", "textarea"
    std::optional<qint64> maxLength;        // none or 0: no limit
    std::optional<qint64> max;
    std::optional<qint64> min;
    double width = 230;                     // design units
    std::optional<QString> pattern;         // a regular expression for one character
    bool disabled = false;
    std::function<void(const QString &)> onChanged;
};

class InsInput : public QWidget {
    Q_OBJECT
public:
    explicit InsInput(InsInputParams params, QWidget *parent = nullptr);

    // A redraw with new parameters; the box shows params.text (caret at its end).
    void setParams(InsInputParams params);
    // A redraw with another value only.
    void setText(const QString &text);
    const InsInputParams &params() const { return _params; }
    QString currentText() const { return _current; }

    // The kept part of a typed text (the filters above).
    static QString filterTyped(const QString &typed, const InsInputParams &params);
    // The corrected text of a number box losing the focus; none when nothing is corrected or
    // reported (an empty text, "-", or a text too long to be a number).
    static std::optional<QString> correctedNumber(const QString &text, std::optional<qint64> min,
                                                  std::optional<qint64> max);

    // The text box (one-line kinds) or the text area ("textarea"); the other is nullptr.
    QLineEdit *lineEdit() const { return _line; }
    QPlainTextEdit *textArea() const { return _area; }
    // The "showPassword" check box of a password box, else nullptr.
    QCheckBox *showPasswordBox() const { return _showPassword; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void apply();
    void onEdited(const QString &typed);
    void onFocusLost();
    bool isNumber() const { return _params.type == QLatin1String("inputNumber"); }

    InsInputParams _params;
    QString _current;
    bool _passwordShown = false;
    std::optional<bool> _styledDisabled; // the look last applied
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_area = nullptr;
    QCheckBox *_showPassword = nullptr;
};
