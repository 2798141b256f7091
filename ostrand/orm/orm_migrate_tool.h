#pragma once
// Helpers of the schema migrations. Worker-side: call inside a StoreConnection job.
#include "orm/sql_session.h"

#include <QString>
#include <QStringList>

namespace orm_migrate_tool {

// The statements of a SQL text: each match of "([^\n ].+?;)[\n]?" (the dot matching line ends
// too, shortest match), left to right: from the first character that is neither a line end nor
// a blank up to and including the next ";", plus one line end that follows at once. Text after
// the last ";" is dropped.
QStringList splitSQL(const QString &sql);

// Adds a column unless the check query (which binds the column name to its one "?") finds it.
// The column counts as found when some row holds a value equal to the name, ignoring case. A
// failing check counts as "missing". Writes its progress on standard output and never raises;
// answers whether the column exists afterwards.
bool addColumnIfNotExists(orm::SqlSession &session, const QString &alter, const QString &check, const QString &column);

} // namespace orm_migrate_tool
