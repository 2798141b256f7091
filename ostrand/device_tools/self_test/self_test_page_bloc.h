#pragma once
// The state of the self test dialog: the report text the first printer of the batch returns
// for do "disp_configuration", and saving it to a text file.
//
// Events are handled as fire-and-forget tasks. A read without a reply, with a non-zero code, or
// with data that is missing or not hexadecimal, is logged and shown as "readFail" and leaves
// the text as it was.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

struct SelfTestPageState {
    QString readTestPageValue;
    SelfTestPageState copyWith(std::optional<QString> value = std::nullopt) const
    {
        return SelfTestPageState{value.value_or(readTestPageValue)};
    }
    bool operator==(const SelfTestPageState &) const = default;
};

enum class SelfTestPageEvent { readTestPageValue, saveInformationToFile };

class SelfTestPageBloc : public QObject {
    Q_OBJECT
public:
    // ESC FS "& V1 do "disp_configuration"" CR LF.
    static constexpr const char *reportCommand =
        "1b 1c 26 20 56 31 20 64 6f 20 22 64 69 73 70 5f 63 6f 6e 66 69 67 75 72 61 74 69 6f 6e 22 0d 0a";

    explicit SelfTestPageBloc(QObject *parent = nullptr);

    const SelfTestPageState &state() const { return _state; }
    void add(SelfTestPageEvent event);

    // The report of reply data (blank-separated hexadecimal bytes): each byte one character of
    // the same code. Throws std::invalid_argument for a part that is not hexadecimal.
    static QString reportText(const QString &data);

    QCoro::Task<void> _onReadTestPageValue();
    // Answers whether a file was written (false when cancelled or the write failed, which is
    // shown).
    QCoro::Task<bool> _onSaveInformationToFile();

signals:
    // A new state (only when it differs from the last one).
    void stateChanged(const SelfTestPageState &state);

private:
    void emitState(SelfTestPageState state);
    SelfTestPageState _state;
};
