/*
 * Shows one folder as a tree of its ancestors, itself and its subfolders, and moves to another
 * when the user opens an entry. An opened entry passes through entryOpened to setPath, which swaps
 * the path, marks the names stale and refreshes the view before the change event runs. Two flags
 * keep the work lazy: subfolders are listed when something first asks for them, and a hidden tree
 * is only marked stale, to be filled once it shows.
 */
#include "platform/DirListBox.h"

#include "platform/MessageBox.h"
#include "platform/files/FolderListing.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/ShowWatcher.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QTreeWidget>

namespace platform {

namespace {

QString entryName(const std::string& folder)
{
    // The root has nothing after its slash, so the rule below would give it an empty text.
    if (folder == "/")
        return QDir::toNativeSeparators(QDir::rootPath());
    // Takes what follows the last slash: "/usr/share" gives "share".
    return shownFileName(std::string_view(folder).substr(folder.rfind('/') + 1));
}

// The entry keeps the folder's bytes, which its shown name may have lost.
QByteArray folderData(const std::string& folder)
{
    return QByteArray(folder.data(), static_cast<qsizetype>(folder.size()));
}

// The root already ends in a slash: "/" and "usr" give "/usr", not "//usr", while "/usr" and
// "share" get one added.
std::string childPath(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

} // namespace

DirListBox::DirListBox(Window& owner) : Control(owner), path_(cleanFolderPath("")) {}

DirListBox::DirListBox(Window& owner, Control& container) : Control(owner, container), path_(cleanFolderPath("")) {}

DirListBox::~DirListBox() = default;

QWidget* DirListBox::createWidget(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setIndentation(8);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setExpandsOnDoubleClick(false);
    // Opens by the stored bytes, not the shown text, which need not lead back to the folder.
    QObject::connect(tree, &QTreeWidget::itemActivated, tree, [this](QTreeWidgetItem* item) {
        entryOpened(item->data(0, Qt::UserRole).toByteArray().toStdString());
    });
    // Makes up for the fill that applyProperties skips while the tree is hidden.
    new ShowWatcher(tree, [this] {
        if (viewStale_)
            fillView();
    });
    return tree;
}

void DirListBox::applyProperties()
{
    QWidget* tree = widget();
    if (!tree)
        return;
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, toQColor(backColor_));
    palette.setColor(QPalette::Text, toQColor(foreColor_));
    tree->setPalette(palette);
    // setPath relies on this to redraw its new folder; a change of colour rebuilds the tree as
    // well.
    viewStale_ = true;
    if (tree->isVisible())
        fillView();
}

void DirListBox::ensureListed()
{
    // The names are read once for a path: a subfolder made on disk later is not listed until the
    // path changes.
    if (!namesStale_)
        return;
    subfolders_.clear();
    for (const std::string& name : subfolderNames(path_))
        subfolders_.push_back(childPath(path_, name));
    namesStale_ = false;
}

// Needs the widget to exist, which both callers ensure.
void DirListBox::fillView()
{
    auto* tree = static_cast<QTreeWidget*>(widget());
    ensureListed();
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Each folder hangs under the one before it, so after the loop parent is the entry of Path
    // itself, which takes the subfolders and the selection. There must be at least one folder, as
    // parent starts out null.
    QTreeWidgetItem* parent = nullptr;
    for (const std::string& folder : folderAncestors(path_)) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entryName(folder));
        item->setIcon(0, open);
        item->setData(0, Qt::UserRole, folderData(folder));
        parent = item;
    }
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(subfolders_.size()));
    for (const std::string& folder : subfolders_) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, entryName(folder));
        item->setIcon(0, closed);
        item->setData(0, Qt::UserRole, folderData(folder));
        children.append(item);
    }
    parent->addChildren(children);
    tree->expandAll();
    tree->setCurrentItem(parent);
    tree->setUpdatesEnabled(true);
    viewStale_ = false;
}

// Setting the folder already shown succeeds without raising Change. Otherwise the path and the
// stale flag are set before applyProperties, which may fill the tree at once, and Change comes
// last so that its procedure sees the new folder.
bool DirListBox::setPath(const std::string& path)
{
    const std::string folder = cleanFolderPath(path);
    if (!folderProblem(folder).empty())
        return false;
    if (folder == path_)
        return true;
    path_ = folder;
    namesStale_ = true;
    applyProperties();
    // The path is also the spoken name, so the two change together.
    applyName();
    raise(onChange);
    return true;
}

void DirListBox::entryOpened(const std::string& folder)
{
    // Asked here as well as in setPath, which returns only false and could not give the message
    // its reason.
    const std::string problem = folderProblem(folder);
    if (!problem.empty()) {
        MsgBox("Cannot open the folder " + folder + ": " + problem + ".");
        return;
    }
    setPath(folder);
}

bool DirListBox::canShow(const std::string& path)
{
    return folderProblem(cleanFolderPath(path)).empty();
}

int DirListBox::listCount()
{
    ensureListed();
    return static_cast<int>(subfolders_.size());
}

// An index outside the list throws std::out_of_range; a negative one becomes a huge unsigned value
// and throws too.
std::string DirListBox::list(int index)
{
    ensureListed();
    return subfolders_.at(static_cast<std::size_t>(index));
}

void DirListBox::setBackColor(std::uint32_t color)
{
    backColor_ = color;
    applyProperties();
}

void DirListBox::setForeColor(std::uint32_t color)
{
    foreColor_ = color;
    applyProperties();
}

} // namespace platform
