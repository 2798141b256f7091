#pragma once
// The printer exchanges of the logo setting: the printer's stored NV graphics (ESC/POS
// GS ( L function 64) and the logo parameter, one two-byte key holding both slots (slot 1's
// byte first). Writing it unlocks the parameter area, writes, stores and restarts the printer.
//
// queryImageList never fails; readLogoConfig and writeLogoConfig throw std::runtime_error
// (a reply that is too short, a step the printer refused or did not answer, a value read back
// after the write that is not the one written or cannot be read; the restart is sent first).
#include "core/request/promise.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One logo slot: display mode in bits 7-6, image number (0-63, 63 = no logo) in bits 5-0.
struct LogoSlotSetting {
    int mode = 0;
    int image = 63;

    std::uint8_t pack() const { return std::uint8_t(((mode & 3) << 6) | (image & 0x3f)); }
    static LogoSlotSetting unpack(int byte) { return LogoSlotSetting{(byte >> 6) & 3, byte & 0x3f}; }
    bool operator==(const LogoSlotSetting &) const = default;
};

struct LogoConfig {
    LogoSlotSetting slot1;
    LogoSlotSetting slot2;
    // The parameter's value: slot 1's byte plus 256 times slot 2's byte.
    int value() const { return slot1.pack() + 256 * slot2.pack(); }
    bool operator==(const LogoConfig &) const = default;
};

class LogoSettingService {
public:
    // The key of the logo parameter: 351 for the model "MZ 7021", 7 for every other one.
    static int keyIdForModel(const QString &model);
    // GS ( L function 64 with "KC": the key code list of the defined NV graphics.
    static constexpr const char *imageListCommand = "1d 28 4c 04 00 30 40 4b 43";

    static QCoro::Task<QStringList> queryImageList(QString printerId);
    static QCoro::Task<LogoConfig> readLogoConfig(QString printerId, int keyId);
    static QCoro::Task<void> writeLogoConfig(QString printerId, int keyId, LogoConfig config);

    // Blank-separated hexadecimal pieces to numbers; pieces that are not hexadecimal dropped.
    static QList<int> _hexToBytes(const QString &text);
    // The key codes of a GS ( L function 64 reply (blocks of 37 72 status codes... 00), in
    // order and without repeats.
    static QStringList _parseEscImageList(const QString &data);
    // Passes a reply without a code and code 0; else throws "<step> fail: <msg>" (the code
    // when there is no msg), "<step> fail: no reply" without a reply.
    static void _checkResult(const promise::Reply &reply, const QString &step);
};
