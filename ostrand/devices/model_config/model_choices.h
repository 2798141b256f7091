#pragma once
// The model choices of the model pickers: one per entry of "ModelList" of the per-model
// configuration, label and value its "ModelName", in configuration order. Logs the three
// lines of the model load. Never raises (an entry without a text "ModelName" is passed over).
#include "ui_kit/select_widget.h"

#include <QList>

namespace model_choices {
QList<SelItem> load();
} // namespace model_choices
