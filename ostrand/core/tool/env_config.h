#pragma once
// The build edition, fixed when the program is built.
#include <QString>

namespace EnvConfig {
inline const QString kEdition = QStringLiteral("CustomVersionDoNotUpdate");
inline bool isOrvel() { return kEdition.toUpper() == QLatin1String("ORVEL"); }
// What the cloud configuration list request sends as "config_type".
inline int serverConfigType() { return isOrvel() ? 2 : 1; }
} // namespace EnvConfig
