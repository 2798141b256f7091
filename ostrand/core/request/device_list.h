#pragma once
// Look-ups over the device rows of HttpApi::printerAllList.
#include "core/request/item.h"

#include <stdexcept>

namespace device_list {

class DeviceLookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The row whose deviceRecord.id is the id. Raises DeviceLookupError when no row or more than
// one row matches.
ItemPtr getPrinterInfoById(qint64 deviceId);

// How results name a device so that it can be told apart from others of its model: its name
// and serial number ("QL-203 (QL203A0001)"), the name alone without a serial number. A device
// without exactly one row is named by its id ("#7"). Never raises.
QString deviceLabel(qint64 deviceId);

} // namespace device_list
