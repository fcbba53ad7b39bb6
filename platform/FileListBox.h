#pragma once

#include "platform/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The file list: the names of the files in Path that match Pattern (see
// FilePattern), hidden entries left out, sorted without regard to case. Click
// follows the selection of an entry (mouse or arrow keys) and every click on an
// entry, the selected one too, never the focus arriving; DblClick follows a
// double click, after the Click of its first click.
class FileListBox : public Control {
public:
    explicit FileListBox(Window& owner);
    FileListBox(Window& owner, Control& container);
    ~FileListBox() override;

    // The folder, as cleanFolderPath gives it; the working folder at first.
    const std::string& path() const { return path_; }
    // False, and nothing changes, when the folder cannot be shown.
    bool setPath(const std::string& path);
    const std::string& pattern() const { return pattern_; }
    void setPattern(std::string pattern);

    int listCount();
    const std::string& list(int index);
    int listIndex() const { return listIndex_; }
    // Selects an entry (-1: none); a new entry raises Click.
    void setListIndex(int index);

    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;

private:
    // The user selected an entry, clicked one (a new one or the selected one),
    // or double-clicked one.
    void entrySelected(int index);
    void entryClicked(int index);
    void entryDoubleClicked(int index);
    void ensureListed();
    void invalidate();
    void fillView();
    void raiseClick();

    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
    int listIndex_ = -1;
    bool namesStale_ = true;
    bool viewStale_ = true;
    bool filling_ = false;
};

} // namespace platform
