#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct PictureData;
class PictureWidget;
namespace testing {
struct Access;
}

// A loaded picture; copies share the pixels.
class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&);
    Picture& operator=(const Picture&);

    bool isNull() const;
    // Natural size in pixels.
    int width() const;
    int height() const;

private:
    // The loader makes pictures, the picture widget draws them.
    friend struct PictureMaker;
    friend class PictureWidget;
    friend struct testing::Access;
    explicit Picture(std::shared_ptr<const PictureData> data);
    const PictureData* data() const { return data_.get(); }

    std::shared_ptr<const PictureData> data_;
};

// Reads a picture file, choosing the format by content. Nothing on failure:
// missing, not a picture, truncated, or over the reader's allocation limit.
// After StartLoadingPicture of the same path it takes that read's picture at
// once, never waiting: a read still under way is stopped and counts as failed.
std::optional<Picture> LoadPicture(const std::string& path);

// Begins reading a picture file in the background, so that a LoadPicture of it
// later finds it ready and the program is never held by a large or slow file.
// A read started earlier and not taken is stopped.
void StartLoadingPicture(const std::string& path);

// The pictures and texts built into the program.
Picture ResourcePicture(std::string_view name);
std::string ResourceText(std::string_view name);

} // namespace platform
