#pragma once
// The program's `cache` folder: files the operator chose for a download are copied into it, so
// the print service always reads a stable local copy. Copies are synchronous (the whole file is
// read once into memory) and answer the copy's path, or the empty text on any failure (the
// cause is printed or logged); they never raise.
//
// File names and extensions are taken with QFileInfo after turning '\' into '/', so paths with
// either separator and folders with dots in their names give the right name; a file without an
// extension gives a copy without one.
#include <QString>

class CacheUtils {
public:
    // <program>/cache; empty until init().
    static QString cachePath;

    // Sets cachePath, prints "ceshiceshi" and it, and creates the folder when missing.
    static void init();

    // A copy named after the local time of the call, yyyyMMddHHmmss plus the source's extension.
    // A name already taken (two copies within one second) gets "_1", "_2", ... before the
    // extension, so an earlier copy is never replaced.
    static QString newCacheFile(const QString &source);

    // A copy under the source's own file name ("label.fw.bin" stays "label.fw.bin"); an older
    // copy of that name is replaced.
    static QString newCacheFileNoChangeName(const QString &source);

    // A copy under the source's file name, replacing an older copy. When the source already is
    // that copy (the operator chose a file inside the cache folder), its path is answered and
    // the file is left untouched.
    static QString newDownloadCacheFile(const QString &source);
};
