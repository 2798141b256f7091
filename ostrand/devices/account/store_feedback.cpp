/*
 * Turns store errors into one debug log line and one translated toast, and keeps a loading overlay
 * up while a BusySign lives.
 */
#include "devices/account/store_feedback.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QVariantMap>

namespace store_feedback {

namespace {
void show(const char *key, const QString &who, const std::exception &error)
{
    // The store's message names the failed statement and the database's answer, never the
    // values the statement carried.
    const QString reason = QString::fromUtf8(error.what());
    debug_log::debugLog(QStringLiteral("%1 failed: %2").arg(who, reason));
    ToastService::showToast(translate(QString::fromLatin1(key), QVariantMap{{QStringLiteral("reason"), reason}}));
}
} // namespace

void showWriteFailure(const QString &who, const std::exception &error) { show("storeWriteFailed", who, error); }
void showReadFailure(const QString &who, const std::exception &error) { show("storeReadFailed", who, error); }

BusySign::BusySign()
{
    if (ToastService::loadingShown())
        return;
    ToastService::showLoading(translate(QStringLiteral("storeWorking")));
    _opened = true;
}

BusySign::~BusySign()
{
    // With nested signs only the outermost has _opened set: the inner one found the overlay up, so
    // its end leaves the overlay for the outer one to close.
    if (_opened)
        ToastService::closeLoading();
}

} // namespace store_feedback
