/*
 * Compares the selection before and after Qt's own handling of a mouse press, and calls back when
 * the entry was selected both times.
 */
#include "platform/qt/FileListView.h"

#include <QMouseEvent>

namespace platform {

FileListView::FileListView(QWidget* parent, std::function<void(int row)> selectedEntryClicked)
    : QListView(parent), selectedEntryClicked_(std::move(selectedEntryClicked))
{
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    // Persistent, since handling the press may change the model; a removed row then makes it
    // invalid.
    const QPersistentModelIndex entry = indexAt(event->position().toPoint());
    const bool wasSelected = entry.isValid() && selectionModel()->isSelected(entry);
    QListView::mousePressEvent(event);
    if (wasSelected && event->button() == Qt::LeftButton && entry.isValid() && selectionModel()->isSelected(entry))
        selectedEntryClicked_(entry.row());
}

} // namespace platform
