#pragma once
// The broadcast network-setting protocol: the search command, the devices a search finds, and
// the set packets that address one device by its serial number:
//
//     "cfg\"" <serial number> "\"" <packet number> <command> <checksum>
//
// written as blank-separated hexadecimal text; the checksum is the byte sum of everything
// before it, modulo 256, shifted right by one bit. A device accepts a packet by answering the
// packet number followed by its serial number. Pure functions; only Device::fromMap raises.
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace broadcast_protocol {

using Json = nlohmann::ordered_json;

// getval "printer_message" as hexadecimal text (no framing, no line end).
inline constexpr const char *searchCommand =
    "67 65 74 76 61 6c 20 22 70 72 69 6e 74 65 72 5f 6d 65 73 73 61 67 65 22";
// The three fixed do commands.
inline constexpr const char *unlockCommand =
    "1B 1C 26 20 56 31 20 64 6F 20 22 75 6E 6C 6F 63 6B 5F 70 61 72 61 22 0D 0A";
inline constexpr const char *saveCommand =
    "1B 1C 26 20 56 31 20 64 6F 20 22 73 61 76 65 5F 70 61 72 61 6D 5F 7A 6F 6E 65 22 0D 0A";
inline constexpr const char *restartCommand =
    "1B 1C 26 20 56 31 20 64 6F 20 22 72 65 73 65 74 5F 70 72 69 6E 74 65 72 22 0D 0A";

// A search entry that cannot be used (a member missing or not text).
class DeviceFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One device found by a search.
struct Device {
    QString sn;
    QString port;
    QString mask;
    QString gateway;
    QString ip;
    bool dhcp = false;
    int netType = 1; // 1 wired, 2 Wi-Fi

    // "SN", "IP", "mask", "gateway" must be texts (else DeviceFormatError); "port" any value;
    // "dhcp" "DHCP" exactly is on; "type" "WIFI" exactly is Wi-Fi.
    static Device fromMap(const Json &entry);
    Json toMap() const; // {"ip", "sn"}
    QString toJson() const;
};

// The items of getKeyByNetOrWifi.
enum Item : int { dhcpItem = 0, addressItem = 1, maskItem = 2, gatewayItem = 3 };

// The set-key command of one item for the interface (1 wired, anything else Wi-Fi): DHCP key
// 100/130 (one byte, "1" or "0"), address 101/129, mask 102/134, gateway 103/133 (dotted
// addresses). The empty text for an empty value or another item. Raises
// custom_instruction::CommandError for a value the key cannot hold.
QString getKeyByNetOrWifi(int netType, int item, const QString &value);

// The checksum of packet fields 1 to 5 (blank-separated hexadecimal text), two lower-case
// digits.
QString calculateCode(const QString &fields);
// A packet number as two (or more) lower-case hexadecimal digits.
QString getPackNoHex(int packNo);
// The serial number's UTF-8 bytes, lower-case, blank-separated.
QString snHex(const QString &sn);
// Fields 1 to 3: "63 66 67 22 ", the serial number's hexadecimal text, " 22".
QString packetHead(const QString &snHexText);
// The whole packet: the head, the packet number, the command (its white space brought to
// single blanks) and the checksum, joined by single blanks.
QString buildPacket(const QString &head, int packNo, const QString &command);

// The reply tag expected for a packet: the packet number and the serial number's bytes.
QList<int> sendCodeTag(const QString &snHexText, int packNo);
// Whether a "BroadcastRecv" reply accepts the packet: code 0 and data that is the expected
// tag, with only white space around it (ASCII characters only).
bool replyMatches(const Json &reply, const QString &snHexText, int packNo);

} // namespace broadcast_protocol
