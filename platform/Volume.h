#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A drive of the old desktop: a mounted volume, shown by its root path and label.
struct Volume {
    std::string root;
    std::string label;

    // As the drive list shows it: "/media/usb [STICK]", or the bare root without a label.
    std::string text() const;
};

// The mounted, ready and readable volumes, pseudo file systems left out, sorted by root.
std::vector<Volume> volumes();

// Tests give their own volumes; an empty function brings back the system's.
// Either way the drives forget the folders they had as current.
void setVolumeSource(std::function<std::vector<Volume>()> source);

// The volume a drive text (as the drive list shows it) or a path lies on: the
// volume whose root is the longest prefix of the path. Nothing for a relative path.
std::optional<Volume> volumeFor(std::string_view pathOrDrive);

} // namespace platform
