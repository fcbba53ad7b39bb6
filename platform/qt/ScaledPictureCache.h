#pragma once

// A picture's rows scaled across, by width. A
// zoom cycle runs through the same sizes every time, so the first pass of each
// size's scaling is done once while the copies fit the budget; past it, sizes
// are scaled whole, part by part, as they are drawn.

#include "platform/qt/SmoothScaler.h"

#include <QImage>

#include <cstdint>
#include <map>

namespace platform {

class ScaledPictureCache {
public:
    explicit ScaledPictureCache(std::int64_t budgetBytes);

    // The copies belong to one picture; a different one empties the cache.
    void use(const QImage& source);
    const SmoothScaler::AcrossRows* find(int width) const;
    // The copy for this width, made now if it still fits the budget.
    const SmoothScaler::AcrossRows* findOrMake(const QImage& source, int width);
    std::int64_t usedBytes() const { return used_; }

private:
    std::int64_t budget_;
    std::int64_t used_ = 0;
    qint64 sourceKey_ = 0;
    std::map<int, SmoothScaler::AcrossRows> copies_;
};

} // namespace platform
