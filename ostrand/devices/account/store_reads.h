#pragma once
// Reading every row of a table for an administration list: a store that cannot be read is
// told to the operator (store_feedback) and answers none, so that the list shown stays.
#include "devices/account/store_feedback.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace store_reads {

template <class Handle>
QCoro::Task<std::optional<QList<typename Handle::Record>>> allRows(Handle handle, QString who)
{
    std::optional<QList<typename Handle::Record>> rows;
    try {
        auto read = handle.findMany();
        rows = co_await std::move(read);
    } catch (const std::exception &e) {
        store_feedback::showReadFailure(who, e);
    }
    co_return rows;
}

} // namespace store_reads
