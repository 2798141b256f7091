// The image files a label printer keeps, as its own printer language lists, deletes and
// prints them (ZPL, TSPL, EPL, CPCL).
#pragma once

#include "zuno_sim/device.h"

#include <optional>

namespace zuno_sim::label_storage {

// Print data sent to a device that speaks a label language (DeviceSpec::labelLanguage). A
// directory query answers the stored images in that language's listing; a delete removes the
// named images (an empty answer). Anything else is none: the bytes are print data.
std::optional<Bytes> execute(DeviceSpec& spec, const Bytes& data);

}  // namespace zuno_sim::label_storage
