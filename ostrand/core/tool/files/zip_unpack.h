#pragma once
// Unpacking a ZIP archive into a folder.
#include <QString>

namespace zip_unpack {

// Writes every entry of the archive, in archive order, below the folder (created with missing
// parents): sub-folders are created, files are written over existing ones. An entry whose name
// is absolute or would land outside the folder (a ".." step) is refused before anything is
// written, and the whole archive with it. Raises std::runtime_error with the cause on any
// failure.
void unpack(const QString &archive, const QString &folder);

// The path an entry name lands on below the folder, or the empty text when the name is
// absolute, empty or leaves the folder. '\' counts as a separator.
QString entryTarget(const QString &folder, const QString &entryName);

} // namespace zip_unpack
