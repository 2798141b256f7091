#pragma once
// Settings that ship with the program as small JSON files among its assets
// (<program>/data/app_assets/assets/<file>), read anew on every call.
#include <QString>

namespace asset_settings {

// The text member `key` of the JSON object in the asset file; the empty text when the file
// cannot be read, is not a JSON object, or has no text under that key (the cause is logged).
// Never raises.
QString text(const QString &file, const QString &key);

} // namespace asset_settings
