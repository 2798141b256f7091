/*
 * Carries a failure text; the pointer from what() stays valid only while the exception's string
 * does.
 */
#include "tolvex_barcode/barcode_exception.h"

namespace tolvex {

BarcodeException::BarcodeException(std::string message) : message(std::move(message)) {}

const char* BarcodeException::what() const noexcept { return message.c_str(); }

std::string BarcodeException::toString() const { return "BarcodeException: " + message; }

} // namespace tolvex
