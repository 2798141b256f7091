#pragma once
// A Wi-Fi name provider that answers a set name (none: not connected) and counts the asks.
#include "ui_kit/form/wifi_name.h"

class FakeWifiName final : public engine::WifiNetwork {
public:
    QCoro::Task<std::optional<QString>> currentNetworkName() override
    {
        ++asks;
        co_return name;
    }

    std::optional<QString> name;
    int asks = 0;
};
