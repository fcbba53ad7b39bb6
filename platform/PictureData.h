#pragma once

// Private to the platform layer.

#include <QImage>

namespace platform {

struct PictureData {
    QImage image;
};

} // namespace platform
