/*
 * Marks engine symbols as exported while building the library, imported elsewhere.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ENGINE_LIBRARY)
#define ENGINE_EXPORT Q_DECL_EXPORT
#else
#define ENGINE_EXPORT Q_DECL_IMPORT
#endif
