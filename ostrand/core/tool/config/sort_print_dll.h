#pragma once
// Shared configuration groups and the program's version text. Service functions: failures are
// logged and answered as the empty text.
#include <QString>

namespace sortPrintDll {

// The name of the first group of config/commonConfig.ini (a JSON object: group name -> list of
// model names, read in file order) whose list holds the model exactly; "" when none does, the
// file is missing or it cannot be read.
QString getCommonConfigName(const QString &model);

// The "version" of the asset VersionConfig.ini (a JSON object); "" when it is missing or the
// file cannot be read or decoded.
QString getConfigByKey();

} // namespace sortPrintDll
