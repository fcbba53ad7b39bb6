#include "platform/qt/ScaledPictureCache.h"

namespace platform {

ScaledPictureCache::ScaledPictureCache(std::int64_t budgetBytes) : budget_(budgetBytes) {}

void ScaledPictureCache::use(const QImage& source)
{
    if (source.cacheKey() == sourceKey_)
        return;
    copies_.clear();
    used_ = 0;
    sourceKey_ = source.cacheKey();
}

const SmoothScaler::AcrossRows* ScaledPictureCache::find(int width) const
{
    const auto found = copies_.find(width);
    return found == copies_.end() ? nullptr : &found->second;
}

const SmoothScaler::AcrossRows* ScaledPictureCache::findOrMake(const QImage& source, int width)
{
    use(source);
    if (const SmoothScaler::AcrossRows* found = find(width))
        return found;
    // Nothing is ever pushed out: in a cycle of sizes, evicting the oldest copy
    // would throw away exactly the one needed soonest.
    const std::int64_t bytes = SmoothScaler::acrossBytes(source, width);
    if (width <= 0 || used_ + bytes > budget_)
        return nullptr;
    used_ += bytes;
    return &copies_.emplace(width, SmoothScaler::across(source, width)).first->second;
}

} // namespace platform
