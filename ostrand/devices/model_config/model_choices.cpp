/*
 * Turns the model list of the loaded configuration document into picker items, skipping entries of
 * the wrong shape.
 */
#include "devices/model_config/model_choices.h"

#include "core/tool/config/data_converter.h"
#include "core/tool/log_utils.h"

namespace model_choices {

QList<SelItem> load()
{
    LogUtils::d(QStringLiteral("删除获取打印机机型"));
    QList<SelItem> items;
    const auto &document = DataConverter::instance().jsonData();
    LogUtils::d(QStringLiteral("删除获取打印机机型1"));
    // A root that is no object yields the end iterator, so the checks below lead to an empty list.
    const auto list = document.is_object() ? document.find("ModelList") : document.end();
    if (list != document.end() && list->is_array()) {
        for (const auto &entry : *list) {
            if (!entry.is_object())
                continue;
            const auto name = entry.find("ModelName");
            if (name == entry.end() || !name->is_string())
                continue;
            const QString model = QString::fromStdString(name->get<std::string>());
            // Names are not compared, so a repeated name gives a repeated choice.
            items.append(SelItem{model, model});
        }
    }
    LogUtils::d(QStringLiteral("删除获取打印机机型2"));
    return items;
}

} // namespace model_choices
