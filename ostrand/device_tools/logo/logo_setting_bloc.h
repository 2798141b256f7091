#pragma once
// The state of the logo setting dialog: the printer's stored images and, per slot, the image
// and display mode shown; reading them when the dialog opens and writing them on "set".
// The dialog acts on the first device of the batch with the printer id it had when the state
// holder was made; it does not reconnect.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct LogoSettingState {
    QStringList imageList;
    QString logo1Image;  // "" = no logo
    QString logo2Image;
    int logo1Mode = 0;
    int logo2Mode = 0;
    bool loading = false;
    bool saving = false;

    struct Changes {
        std::optional<QStringList> imageList;
        std::optional<QString> logo1Image;
        std::optional<QString> logo2Image;
        std::optional<int> logo1Mode;
        std::optional<int> logo2Mode;
        std::optional<bool> loading;
        std::optional<bool> saving;
    };
    LogoSettingState copyWith(const Changes &changes) const;
    bool operator==(const LogoSettingState &) const = default;
};

namespace LogoSettingEvent {
struct started {};
struct logo1ImageChanged {
    QString value;
};
struct logo1ModeChanged {
    int value = 0;
};
struct logo2ImageChanged {
    QString value;
};
struct logo2ModeChanged {
    int value = 0;
};
struct saved {};
using Any = std::variant<started, logo1ImageChanged, logo1ModeChanged, logo2ImageChanged, logo2ModeChanged, saved>;
} // namespace LogoSettingEvent

class LogoSettingBloc : public QObject {
    Q_OBJECT
public:
    LogoSettingBloc(QString printerId, int keyId, QObject *parent = nullptr);

    const LogoSettingState &state() const { return _state; }
    const QString &printerId() const { return _printerId; }
    int keyId() const { return _keyId; }
    void add(const LogoSettingEvent::Any &event);

    // The image number of a key code: "" is 63 (no logo), else the code read as a decimal
    // number; none for a code that is not one or whose number does not fit a slot (0 to 62).
    static std::optional<int> _imageNumberOf(const QString &keyCode);
    // The first listed key code whose decimal value is the number; "" for 63 or no match.
    static QString _resolveImageName(const QStringList &list, int number);

    QCoro::Task<void> _onStarted();
    QCoro::Task<void> _onSaved();

signals:
    void stateChanged(const LogoSettingState &state);

private:
    void emitState(LogoSettingState state);

    QString _printerId;
    int _keyId;
    LogoSettingState _state;
};

namespace logo_setting_page {
// A state holder for the first device of the batch (printer id from HttpApi::printerIdMap, key
// id 351 for the model "MZ 7021" and 7 otherwise or when the row cannot be found), started.
LogoSettingBloc *createLogoSettingBloc(QObject *parent = nullptr);
} // namespace logo_setting_page
