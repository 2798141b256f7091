#pragma once
// A Wi-Fi name provider that answers a set name (none: not connected) and counts the asks.
#include "core/tool/toast_service.h"
#include "ui_kit/form/wifi_name.h"

class FakeWifiName final : public engine::WifiNetwork {
public:
    QCoro::Task<std::optional<QString>> currentNetworkName() override
    {
        ++asks;
        busyShownWhenAsked = ToastService::loadingShown();
        co_return name;
    }
    bool toolAvailable() const override { return tool; }

    std::optional<QString> name;
    int asks = 0;
    bool tool = true;               // a tool to ask is installed
    bool busyShownWhenAsked = false; // the loading overlay was up while the name was asked
};
