#pragma once
// The ticked rows of an administration list (groups, accounts): records with an id, ticked at
// most once each, in the order they were ticked.
#include <QList>

#include <algorithm>

namespace row_selection {

// Ticks or unticks the row (by its id).
template <class Row> void setTicked(QList<Row> &selection, const Row &row, bool ticked)
{
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const Row &s) { return s.id == row.id; });
    if (ticked && it == selection.end())
        selection.append(row);
    else if (!ticked && it != selection.end())
        selection.erase(it);
}

// Drops the ticked rows that are no longer among the rows (another copy deleted them).
template <class Row> void keepPresent(QList<Row> &selection, const QList<Row> &rows)
{
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [&](const Row &s) {
                                       return std::none_of(rows.begin(), rows.end(), [&](const Row &r) { return r.id == s.id; });
                                   }),
                    selection.end());
}

} // namespace row_selection
