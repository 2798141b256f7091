#pragma once
// The committed text input of the print barcode dialog: what the operator types stays in the
// field and is handed on only when the field loses focus. After every new state the field
// either keeps what is typed or shows the state's value again (a new reset key always resets
// it; the module-width and bar-height rows key on the refusal count, so a refused entry
// returns to the kept value).
#include "device_tools/print_barcode/barcode_state.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CommonDataWidget : public QWidget {
    Q_OBJECT
public:
    CommonDataWidget(std::function<void(const QString &)> commit, std::function<QString(const BarcodeState &)> value,
                     std::function<QString(const BarcodeState &)> resetKey, const BarcodeState &state,
                     QWidget *parent = nullptr);
    ~CommonDataWidget() override;

    // The row is rebuilt with a new state.
    void follow(const BarcodeState &state);
    QLineEdit *field() const { return _controller; }
    QString localText() const { return _localText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync(const QString &value);
    void _onFocusChange();

    std::function<void(const QString &)> _commit;
    std::function<QString(const BarcodeState &)> _value;
    std::function<QString(const BarcodeState &)> _resetKeyOf;
    QString _localText;
    QString _lastSyncedValue;
    QString _lastDispatchedValue;
    QString _resetKey;
    QPointer<QLineEdit> _controller;
};

namespace print_common_Input_widget {
CommonDataWidget *buildCommonDataWidget(std::function<void(const QString &)> commit,
                                        std::function<QString(const BarcodeState &)> value,
                                        std::function<QString(const BarcodeState &)> resetKey,
                                        const BarcodeState &state);
} // namespace print_common_Input_widget
