#include "core/request/http_get_config.h"

#include "core/tool/get_dir_by_provider.h"
#include "core/tool/log_utils.h"

#include <QFile>

namespace http_getConfig {

QCoro::Task<QString> readSeverPort()
{
    const QString path = getDirByProvider::getSpecifiedFilePath(QString::fromUtf8("config"), QString::fromUtf8("port.config"));
    if (path.isEmpty()) {
        LogUtils::d("readPort not port configFile return 19999(getPortFile.isNotEmpty)");
        co_return QString::fromLatin1(defaultPort);
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        LogUtils::d("readPort not port configFile return 19999");
        co_return QString::fromLatin1(defaultPort);
    }
    // A line end after the number is common in hand-edited files; it is not part of the port.
    const QString port = QString::fromUtf8(file.readAll()).trimmed();
    LogUtils::d(QString::fromUtf8("readPort read sever port is ") + port);
    co_return port;
}

} // namespace http_getConfig
