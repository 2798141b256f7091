/*
 * Asks the Wi-Fi API for the network name through a table of function pointers. The table is
 * filled once from the system library; a lookup then opens a client, lists the interfaces and
 * queries them in turn until one yields a name. Memory received from the API is released by a
 * scope guard, while the client handle is closed explicitly at the end.
 */
#include "win_wifi.h"

#include <cstddef>

namespace win_wifi {
namespace {

template <typename Fn>
Fn lookUp(HMODULE module, const char *name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

// Frees what the API handed out when it goes out of scope.
class ApiMemory {
public:
    // Keeps a reference to the table, which must therefore outlive this object. A null block is
    // accepted and not freed.
    ApiMemory(const WlanFunctions &api, void *memory) : _api(api), _memory(memory) {}
    ~ApiMemory()
    {
        if (_memory)
            _api.freeMemory(_memory);
    }
    ApiMemory(const ApiMemory &) = delete;
    ApiMemory &operator=(const ApiMemory &) = delete;

private:
    const WlanFunctions &_api;
    void *_memory;
};

std::optional<std::string> connectedName(const WlanFunctions &api, HANDLE client, const wlan_api::InterfaceInfo &item)
{
    DWORD size = 0;
    void *data = nullptr;
    int valueType = 0;
    if (api.queryInterface(client, &item.interfaceGuid, wlan_api::kOpcodeCurrentConnection, nullptr, &size, &data,
                           &valueType) != ERROR_SUCCESS)
        return std::nullopt;
    // Takes ownership before the checks, so the early returns below free the block too.
    const ApiMemory held(api, data);
    // The size must cover the record through the SSID before any field is read.
    if (!data || size < sizeof(wlan_api::ConnectionAttributesHead))
        return std::nullopt;
    const auto *attributes = static_cast<const wlan_api::ConnectionAttributesHead *>(data);
    if (attributes->state != wlan_api::kStateConnected)
        return std::nullopt;
    const ULONG length = attributes->ssid.length;
    // The length comes from the API and bounds the copy: 32 bytes still fit the array, 33 would
    // read past it. A zero length, as with a hidden name, counts as no name.
    if (length == 0 || length > wlan_api::kSsidMaxLength)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(attributes->ssid.bytes), length);
}

} // namespace

const WlanFunctions &SystemFunctions()
{
    static const WlanFunctions functions = [] {
        // The library is never unloaded, because the table keeps pointers into it for the rest of
        // the run.
        const HMODULE module = LoadLibraryW(L"wlanapi.dll");
        WlanFunctions f;
        f.open = lookUp<wlan_api::OpenHandleFn>(module, "WlanOpenHandle");
        f.close = lookUp<wlan_api::CloseHandleFn>(module, "WlanCloseHandle");
        f.enumInterfaces = lookUp<wlan_api::EnumInterfacesFn>(module, "WlanEnumInterfaces");
        f.queryInterface = lookUp<wlan_api::QueryInterfaceFn>(module, "WlanQueryInterface");
        f.freeMemory = lookUp<wlan_api::FreeMemoryFn>(module, "WlanFreeMemory");
        return f;
    }();
    return functions;
}

std::optional<std::string> CurrentNetworkName(const WlanFunctions &api)
{
    if (!api.complete())
        return std::nullopt;
    DWORD negotiated = 0;
    HANDLE client = nullptr;
    if (api.open(wlan_api::kClientVersion, nullptr, &negotiated, &client) != ERROR_SUCCESS || !client)
        return std::nullopt;
    std::optional<std::string> name;
    wlan_api::InterfaceInfoList *list = nullptr;
    if (api.enumInterfaces(client, nullptr, &list) == ERROR_SUCCESS && list) {
        // This guard's scope ends before the client is closed, so the list is freed first.
        const ApiMemory held(api, list);
        // The list is declared with one item but holds numberOfItems of them in a row. An
        // interface that fails or is not connected leaves the name empty, and the loop goes on.
        for (DWORD i = 0; i < list->numberOfItems && !name; ++i)
            name = connectedName(api, client, list->items[i]);
    }
    api.close(client, nullptr);
    return name;
}

} // namespace win_wifi
