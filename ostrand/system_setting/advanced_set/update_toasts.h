#pragma once
// The toasts and the loading overlay as the update centre shows them.
#include "core/tool/localization.h"
#include "core/tool/toast_service.h"

#include <QString>

namespace update_toasts {

// The translated text of a key as a toast.
inline void show(const char *key) { ToastService::showToast(translate(QString::fromLatin1(key))); }

// "downloadException", ": " and the error's text.
inline void downloadException(const QString &error)
{
    ToastService::showToast(translate(QStringLiteral("downloadException")) + QStringLiteral(": ") + error);
}

// Shows the loading overlay with a key's text and closes it when the scope ends, whatever way
// it ends.
class LoadingScope {
public:
    explicit LoadingScope(const char *key) { ToastService::showLoading(translate(QString::fromLatin1(key))); }
    ~LoadingScope() { ToastService::closeLoading(); }
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;
};

} // namespace update_toasts
