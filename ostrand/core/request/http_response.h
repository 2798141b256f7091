#pragma once
// The outcome of one print-service call: whether an HTTP reply with an accepted status came,
// and the decoded reply object (`code`, `msg`, `printerid`, `data`, `custom`), or none.
// A fresh value is made for every call and belongs to the caller.
#include <nlohmann/json.hpp>

#include <optional>

struct HttpResponse {
    bool result = false;
    std::optional<nlohmann::ordered_json> data;
};
