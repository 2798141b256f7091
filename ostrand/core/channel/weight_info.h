#pragma once
// One reading of the weighing scale.
#include <QString>

struct WeightInfo {
    QString mode;
    QString unit;
    double netWeight = 0;
    double tareWeight = 0;

    bool isTareMode() const { return mode == QStringLiteral("Tare"); }
    bool operator==(const WeightInfo &) const = default;
};
