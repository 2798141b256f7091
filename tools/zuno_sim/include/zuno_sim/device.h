// Virtual devices of the simulated print service.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zuno_sim {

using Bytes = std::vector<std::uint8_t>;

enum class Interface { Usb, Serial, Net };

// One step of a file download's progress, as "GetProcess" reports it in `custom`:
// `code` 702 running, 0 with `value` "100" done, any other code a failure.
struct ProgressStep {
  int code = 0;
  std::string value;
  bool operator==(const ProgressStep&) const = default;
};

// Description of one virtual device. Only the fields of its interface matter for addressing.
// Identity fields are seeded into the key/value store when the device is added, unless the
// store already holds that entry (see `seededStore`).
struct DeviceSpec {
  std::string id;                   // name tests use for the device; unique in a simulator
  Interface interface = Interface::Usb;
  std::string kind = "label";       // "label" or "pos": the network list that finds it

  // USB: found by serial number.
  std::string sn;                   // also the serial number answered to a broadcast search
  std::string vidpid;               // USB descriptor text of the USB list
  bool present = true;              // plugged in and powered

  // Serial: found by port name as the app sends it ("COM3", "ttyUSB0"); the line settings
  // the device listens with. Other settings open the port but the device does not understand.
  std::string portName;
  int baudRate = 115200;
  std::string parity = "n";         // n, o, e, m, s (or None, Odd, Even, Mark, Space)
  std::string stopBits = "1";

  // Network: found by address and port. The address, mask, gateway and DHCP flag live in the
  // key store (keys 101, 102, 103, 100 wired; 129, 134, 133, 130 Wi-Fi) and are seeded from here.
  std::string ip;
  int port = 9100;
  std::string mask = "255.255.255.0";
  std::string gateway;
  bool dhcp = false;
  bool wifi = false;

  // Identity answered to the fixed reads.
  std::string model;                // key 4 (32 bytes) and value "model"
  std::string version;              // value "version" and the answer to GS I A
  std::string serial;               // value "sn" (the serial number the device reports)
  std::string machineCode;          // value "get_mach"
  std::string escposName;           // answer to GS I C; empty: the device ignores that request
  // ESC/POS defined NV graphics: the two-character key codes answered to GS ( L function 64
  // ("KC" list request) as 37 72 40, the codes, 00; function 65 ("CLR") deletes them all and
  // function 66 the one of its two key bytes. Only a device with an escposName understands
  // these requests; others take them as print data.
  std::vector<std::string> nvGraphics;
  // The self-test report answered to do "disp_configuration"; empty: the device does not know
  // that action.
  std::string configurationReport;
  // A label printer's own language ("ZPL", "TSPL", "EPL" or "CPCL"; empty: none) and the image
  // files it keeps: its directory query lists them, its delete command removes them (see
  // label_storage.h); other data in that language is print data.
  std::string labelLanguage;
  std::vector<std::string> storedImages;
  int dpi = 203;                    // key 253 (2 bytes, least significant first) and value "dpi"

  // Answer to getval "printer_status": 5, 10 or 20 bytes. Empty: 5 bytes ff (nothing active).
  Bytes status;

  // Parameter store: numbered keys and named values, each holding exactly the bytes the
  // device answers.
  std::map<int, Bytes> keys;
  std::map<std::string, Bytes> values;
  std::set<std::string> readOnlyValues = {"printer_status", "model", "get_mach", "version", "sn"};
  std::set<std::string> actions;    // do-actions besides "unlock_para", "save_param_zone",
                                    // "reset_printer", "wifi_client_key", "wifi_client_cert", "wifi_root_ca"
  bool openStore = false;           // set creates unknown keys/values; get of an unknown key answers zeros
  bool requireUnlock = false;       // setkey refused until do "unlock_para" (locks again at restart)

  // After do "reset_printer" the device is unreachable for restartTime, or, when
  // restartOpenAttempts > 0, until that many opens were refused, whichever comes first.
  std::chrono::milliseconds restartTime{2000};
  int restartOpenAttempts = 0;

  // Progress of every download; each "GetProcess" advances one step and the last repeats.
  // Empty: 702 "0", 702 "50", 0 "100".
  std::vector<ProgressStep> progress;
  std::uint64_t freeSpace = 64ull * 1024 * 1024;
};

// The store as the device starts with it: `keys`/`values` plus the identity, status and
// network entries that are not given explicitly.
void seedStore(DeviceSpec& spec);

// One file download a device accepted.
struct Download {
  std::string type;
  std::string method;
  std::string path;
  std::uint64_t size = 0;
  std::string params;               // the request's params as JSON text
};

// Counters of one device, for tests.
struct DeviceCounters {
  int requests = 0;                 // requests addressed to the device (by printer id or open address)
  int peakInFlight = 0;             // most of those at the same time
  int opens = 0;                    // successful "PrinterOpen" (code 0)
  int closes = 0;                   // successful "PrinterClose"
  int restarts = 0;                 // do "reset_printer" received
};

}  // namespace zuno_sim
