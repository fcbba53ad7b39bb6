/*
 * Lists the files of one folder that match a pattern, and reads and shows them as late as it can.
 * A change of path or pattern only marks the names and the view stale: ensureListed reads the
 * folder when a caller needs names, and fillView copies them into the Qt model once the widget is
 * visible. listIndex_ holds the selection for both, so it works without a view. Selections and
 * clicks come back from the view through entrySelected and entryClicked, which raise Click.
 */
#include "platform/FileListBox.h"

#include "platform/files/FilePattern.h"
#include "platform/files/FolderListing.h"
#include "platform/qt/FileListView.h"
#include "platform/qt/ShowWatcher.h"

#include <QStringListModel>

namespace platform {

FileListBox::FileListBox(Window& owner) : Control(owner), path_(cleanFolderPath("")) {}

FileListBox::FileListBox(Window& owner, Control& container) : Control(owner, container), path_(cleanFolderPath("")) {}

FileListBox::~FileListBox() = default;

QWidget* FileListBox::createWidget(QWidget* parent)
{
    auto* view = new FileListView(parent, [this](int row) { entryClicked(row); });
    auto* model = new QStringListModel(view);
    view->setModel(model);
    // Thousands of names: one row height for all, laid out once.
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection, not the current entry: the focus arriving by Tab makes the
    // first entry current, to show the focus there, and selects nothing.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this, view] {
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        entrySelected(selected.isEmpty() ? -1 : selected.first().row());
    });
    QObject::connect(view, &QListView::doubleClicked, view,
                     [this](const QModelIndex& index) { entryDoubleClicked(index.row()); });
    new ShowWatcher(view, [this] {
        if (viewStale_)
            fillView();
    });
    return view;
}

void FileListBox::applyProperties()
{
    viewStale_ = true;
    // A hidden list keeps only the mark, so several changes before it is shown cost one reading of
    // the folder.
    if (widget() && widget()->isVisible())
        fillView();
}

void FileListBox::ensureListed()
{
    if (!namesStale_)
        return;
    names_ = fileNames(path_, FilePattern(pattern_));
    namesStale_ = false;
}

void FileListBox::invalidate()
{
    namesStale_ = true;
    // The old index would point at an unrelated file in the new list. It is cleared directly, so
    // no Click is raised.
    listIndex_ = -1;
    applyProperties();
}

void FileListBox::fillView()
{
    // Needs a widget: both callers make sure that there is one.
    auto* view = static_cast<FileListView*>(widget());
    ensureListed();
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(names_.size()));
    for (const std::string& name : names_)
        entries.append(shownFileName(name));
    // While this is set, entrySelected and entryClicked ignore what the view reports, so restoring
    // the selection below is not taken for a user's choice.
    filling_ = true;
    view->setUpdatesEnabled(false);
    static_cast<QStringListModel*>(view->model())->setStringList(entries);
    if (listIndex_ >= 0)
        view->setCurrentIndex(view->model()->index(listIndex_, 0));
    view->setUpdatesEnabled(true);
    filling_ = false;
    viewStale_ = false;
}

bool FileListBox::setPath(const std::string& path)
{
    const std::string folder = cleanFolderPath(path);
    if (!folderProblem(folder).empty())
        return false;
    // The same folder again keeps the names and the selection; it does not read the folder anew.
    if (folder != path_) {
        path_ = folder;
        invalidate();
    }
    return true;
}

void FileListBox::setPattern(std::string pattern)
{
    if (pattern == pattern_)
        return;
    pattern_ = std::move(pattern);
    invalidate();
}

int FileListBox::listCount()
{
    ensureListed();
    return static_cast<int>(names_.size());
}

const std::string& FileListBox::list(int index)
{
    ensureListed();
    // An index outside the list, a negative one included, throws std::out_of_range.
    return names_.at(static_cast<std::size_t>(index));
}

void FileListBox::setListIndex(int index)
{
    ensureListed();
    // With three names, -1 to 2 are taken; other values change nothing.
    if (index < -1 || index >= static_cast<int>(names_.size()))
        return;
    auto* view = static_cast<FileListView*>(widget());
    if (view && !viewStale_) {
        // The view tells entrySelected, which raises Click.
        view->setCurrentIndex(index < 0 ? QModelIndex() : view->model()->index(index, 0));
        return;
    }
    // No view, or one whose rows may be out of date: the index is recorded here, and fillView
    // selects the row later.
    entrySelected(index);
}

void FileListBox::entrySelected(int index)
{
    if (filling_ || index == listIndex_)
        return;
    listIndex_ = index;
    if (index >= 0)
        raiseClick();
}

void FileListBox::entryClicked(int index)
{
    if (filling_ || index < 0)
        return;
    // Unlike entrySelected, this does not compare with the old index, so a click on the selected
    // entry raises Click again.
    listIndex_ = index;
    raiseClick();
}

void FileListBox::raiseClick()
{
    raise(onClick);
}

void FileListBox::entryDoubleClicked(int index)
{
    // The Click handler of the first click may have changed the list. If it called setPath with
    // another folder, listIndex_ is now -1 and the double click is dropped.
    if (index != listIndex_ || index < 0)
        return;
    raise(onDblClick);
}

} // namespace platform
