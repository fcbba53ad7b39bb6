#pragma once

#include <QAbstractItemView>
#include <QModelIndex>
#include <QString>

// The row of an item view that shows exactly this name, at any depth; invalid when none does.
inline QModelIndex rowNamed(QAbstractItemView* view, const QString& name)
{
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}
