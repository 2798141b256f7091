#pragma once
// Our own declarations of the few Wi-Fi LAN API types and functions the host uses, as the API
// documents them (wlanapi.dll). Only the leading members of a record are declared where no
// later member is read.
#include <windows.h>

#include <cstdint>

namespace wlan_api {

constexpr DWORD kClientVersion = 2;                // Windows Vista and later
constexpr int kOpcodeCurrentConnection = 7;        // wlan_intf_opcode_current_connection
constexpr int kStateConnected = 1;                 // wlan_interface_state_connected
constexpr unsigned kSsidMaxLength = 32;

struct InterfaceInfo {
    GUID interfaceGuid;
    WCHAR description[256];
    int state;
};

struct InterfaceInfoList {
    DWORD numberOfItems;
    DWORD index;
    InterfaceInfo items[1];
};

struct Ssid {
    ULONG length;
    UCHAR bytes[kSsidMaxLength];
};

// The leading part of the connection attributes: state, mode, profile name and the SSID that
// opens the association attributes.
struct ConnectionAttributesHead {
    int state;
    int connectionMode;
    WCHAR profileName[256];
    Ssid ssid;
};

using OpenHandleFn = DWORD(WINAPI *)(DWORD clientVersion, void *reserved, DWORD *negotiatedVersion, HANDLE *client);
using CloseHandleFn = DWORD(WINAPI *)(HANDLE client, void *reserved);
using EnumInterfacesFn = DWORD(WINAPI *)(HANDLE client, void *reserved, InterfaceInfoList **list);
using QueryInterfaceFn = DWORD(WINAPI *)(HANDLE client, const GUID *interfaceGuid, int opcode, void *reserved,
                                         DWORD *dataSize, void **data, int *valueType);
using FreeMemoryFn = void(WINAPI *)(void *memory);

} // namespace wlan_api
