#pragma once

#include <QImage>

namespace platform {

struct PictureData {
    // 32 bits a pixel (RGB32, or premultiplied ARGB32 when it has transparency).
    QImage image;
};

} // namespace platform
