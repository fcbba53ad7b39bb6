#pragma once

#include "platform/Color.h"
#include "platform/Control.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The folder list: the ancestors of Path from the root down, Path itself, then
// its subfolders (hidden ones left out, sorted without regard to case). A
// double click or Enter opens the entry; Change follows every change of Path.
class DirListBox : public Control {
public:
    explicit DirListBox(Window& owner);
    DirListBox(Window& owner, Control& container);
    ~DirListBox() override;

    // The folder, as cleanFolderPath gives it; the working folder at first.
    const std::string& path() const { return path_; }
    // False, and nothing changes, when the folder cannot be shown.
    bool setPath(const std::string& path);
    // Whether setPath would take the folder.
    static bool canShow(const std::string& path);

    // The subfolders, as full paths.
    int listCount();
    std::string list(int index);

    void setBackColor(std::uint32_t color);
    void setForeColor(std::uint32_t color);

    std::function<void()> onChange;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyProperties() override;
    // Its folder, as the list shows it opened: no label stands beside a folder list.
    std::string spokenName() const override { return path_; }

private:
    // The user opened an entry; a folder that cannot be shown is reported and
    // the list stays where it was.
    void entryOpened(const std::string& folder);
    void ensureListed();
    void fillView();

    std::string path_;
    std::vector<std::string> subfolders_;
    bool namesStale_ = true;
    bool viewStale_ = true;
    std::uint32_t backColor_ = SystemColor::WindowBackground;
    std::uint32_t foreColor_ = SystemColor::WindowText;
};

} // namespace platform
