// The Wi-Fi network name from the Wi-Fi LAN API: against a stand-in table of the API's
// functions (Wine has no Wi-Fi), and the system's own functions found by name.
#include "win/win_wifi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the network name lookup against a table of plain functions that read from and count into
// one global record. The open function succeeds or fails as set, the enumeration hands out one
// entry per scripted interface, and the query turns an entry back into its scripted state and
// name. Every block is allocated and counted when handed out, so a test can demand the same number
// of frees. The record must be reset before each lookup, or the counts would add up across cases.
struct FakeInterface {
    int state = wlan_api::kStateConnected;
    std::string ssid;
    DWORD queryResult = ERROR_SUCCESS;
};

// What the stand-in API holds and counts.
struct FakeWlan {
    DWORD openResult = ERROR_SUCCESS;
    std::vector<FakeInterface> interfaces;
    int handed = 0;  // blocks handed out
    int freed = 0;
    int closed = 0;
};
// Global because the API's functions are bare function pointers with no argument through which a
// test could pass its own data.
FakeWlan fake;
int fakeHandle;

// A failed open leaves a null handle, so there is nothing to close afterwards.
DWORD WINAPI fakeOpen(DWORD, void *, DWORD *negotiated, HANDLE *client)
{
    *negotiated = wlan_api::kClientVersion;
    *client = fake.openResult == ERROR_SUCCESS ? &fakeHandle : nullptr;
    return fake.openResult;
}
DWORD WINAPI fakeClose(HANDLE, void *)
{
    ++fake.closed;
    return ERROR_SUCCESS;
}
DWORD WINAPI fakeEnum(HANDLE, void *, wlan_api::InterfaceInfoList **list)
{
    const std::size_t count = fake.interfaces.size();
    // The list type already contains one entry, so three interfaces need room for two more. With
    // none, count - 1 would wrap around, hence the test for zero.
    const std::size_t bytes = sizeof(wlan_api::InterfaceInfoList) + (count ? count - 1 : 0) * sizeof(wlan_api::InterfaceInfo);
    auto *out = static_cast<wlan_api::InterfaceInfoList *>(std::calloc(1, bytes));
    out->numberOfItems = DWORD(count);
    // The index travels in the identifier's first field, and fakeQuery reads it back to find the
    // interface.
    for (std::size_t i = 0; i < count; ++i)
        out->items[i].interfaceGuid.Data1 = unsigned(i);
    ++fake.handed;
    *list = out;
    return ERROR_SUCCESS;
}
DWORD WINAPI fakeQuery(HANDLE, const GUID *guid, int opcode, void *, DWORD *size, void **data, int *)
{
    const FakeInterface &item = fake.interfaces.at(guid->Data1);
    // Failures return before anything is allocated, so they do not count as a block handed out. A
    // scripted error takes precedence over an unexpected opcode.
    if (opcode != wlan_api::kOpcodeCurrentConnection || item.queryResult != ERROR_SUCCESS)
        return item.queryResult != ERROR_SUCCESS ? item.queryResult : ERROR_INVALID_PARAMETER;
    // Zeroed and larger than the structure, which covers only the start of the answer.
    auto *out = static_cast<wlan_api::ConnectionAttributesHead *>(std::calloc(1, 1024));
    out->state = item.state;
    out->ssid.length = ULONG(item.ssid.size());
    // The copy stops at the size of the field, while the length above is the name's own.
    std::memcpy(out->ssid.bytes, item.ssid.data(), std::min<std::size_t>(item.ssid.size(), wlan_api::kSsidMaxLength));
    ++fake.handed;
    *size = 1024;
    *data = out;
    return ERROR_SUCCESS;
}
void WINAPI fakeFree(void *memory)
{
    ++fake.freed;
    std::free(memory);
}

// Filled by position: open, close, enumerate, query, free.
const win_wifi::WlanFunctions kFake{fakeOpen, fakeClose, fakeEnum, fakeQuery, fakeFree};

struct Case {
    const char *name;
    DWORD openResult;
    std::vector<FakeInterface> interfaces;
    std::optional<std::string> expected;
};

} // namespace

TEST(WinWifi, TheFirstConnectedInterfaceNamesTheNetwork)
{
    const std::string utf8Name = "Caf\xc3\xa9 5G";
    // A disconnected interface or a failed query moves the search on to the next one, but an empty
    // name counts as none. Where the first query fails, the list and the second answer are handed
    // out, so two blocks must come back.
    const std::vector<Case> cases{
        {"one connected", ERROR_SUCCESS, {{wlan_api::kStateConnected, "office", ERROR_SUCCESS}}, "office"},
        {"bytes kept as they stand", ERROR_SUCCESS, {{wlan_api::kStateConnected, utf8Name, ERROR_SUCCESS}}, utf8Name},
        {"first one disconnected", ERROR_SUCCESS,
         {{0, "old", ERROR_SUCCESS}, {wlan_api::kStateConnected, "second", ERROR_SUCCESS}}, "second"},
        {"query fails on the first", ERROR_SUCCESS,
         {{wlan_api::kStateConnected, "x", ERROR_ACCESS_DENIED}, {wlan_api::kStateConnected, "next", ERROR_SUCCESS}}, "next"},
        {"empty name", ERROR_SUCCESS, {{wlan_api::kStateConnected, "", ERROR_SUCCESS}}, std::nullopt},
        {"no interface", ERROR_SUCCESS, {}, std::nullopt},
        {"service not running", ERROR_SERVICE_NOT_ACTIVE, {{wlan_api::kStateConnected, "x", ERROR_SUCCESS}}, std::nullopt},
    };
    for (const Case &c : cases) {
        fake = FakeWlan{};
        fake.openResult = c.openResult;
        fake.interfaces = c.interfaces;
        EXPECT_EQ(win_wifi::CurrentNetworkName(kFake), c.expected) << c.name;
        EXPECT_EQ(fake.freed, fake.handed) << c.name << ": every block the API handed out is freed";
        // The handle is closed exactly once after a successful open, even when no name was found.
        EXPECT_EQ(fake.closed, c.openResult == ERROR_SUCCESS ? 1 : 0) << c.name;
    }
}

TEST(WinWifi, AnIncompleteApiGivesNoName)
{
    win_wifi::WlanFunctions missing = kFake;
    // One missing function is enough to give up, and the count below shows that this happens
    // before any block is requested.
    missing.queryInterface = nullptr;
    fake = FakeWlan{};
    fake.interfaces = {{wlan_api::kStateConnected, "office", ERROR_SUCCESS}};
    EXPECT_EQ(win_wifi::CurrentNetworkName(missing), std::nullopt);
    EXPECT_EQ(fake.handed, 0);
}

TEST(WinWifi, TheSystemApiIsFoundByItsNames)
{
    // Wine ships wlanapi.dll without any Wi-Fi: every function is there, no network is.
    const win_wifi::WlanFunctions &system = win_wifi::SystemFunctions();
    ASSERT_TRUE(system.complete());
    const std::optional<std::string> name = win_wifi::CurrentNetworkName();
    // A name is allowed but not required, as the result depends on the machine; only its length
    // can be checked.
    if (name) {
        EXPECT_LE(name->size(), wlan_api::kSsidMaxLength);
    }
}
