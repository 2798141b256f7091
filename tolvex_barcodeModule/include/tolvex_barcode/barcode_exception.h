#pragma once

#include <exception>
#include <string>

namespace tolvex {

// The only error of the barcode module. Every encoder raises it, with a fixed English
// message, for data it cannot encode; nothing else is reported.
class BarcodeException : public std::exception {
public:
    explicit BarcodeException(std::string message);

    const char* what() const noexcept override;

    // "BarcodeException: " followed by the message.
    std::string toString() const;

    std::string message;
};

} // namespace tolvex
