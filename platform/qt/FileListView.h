#pragma once

// The Qt view behind a FileListBox.

#include <QListView>

#include <functional>

namespace platform {

// A list view that also tells of a click on the entry that is selected
// already, which changes no selection and so raises no signal of Qt's.
class FileListView final : public QListView {
public:
    FileListView(QWidget* parent, std::function<void(int row)> selectedEntryClicked);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(int row)> selectedEntryClicked_;
};

} // namespace platform
