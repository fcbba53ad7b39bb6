/*
 * Writes the screen's changes as lines of text to one file, opened once for the whole process
 * during static initialisation. Callers reach the single object through active(), and a null
 * pointer there means nothing is recorded. Every method prints to the same stream, so the lines
 * stand in the order of the calls.
 */
#include "platform/qt/ChangeRecord.h"

#include <cstdlib>

namespace platform {

ChangeRecord* ChangeRecord::active_ = ChangeRecord::open();

ChangeRecord* ChangeRecord::open()
{
    // Unset and empty both leave the record off.
    const char* path = std::getenv("VORTISK_CHANGE_RECORD");
    if (!path || !*path)
        return nullptr;
    // Opening with "w" empties a file left by an earlier run.
    std::FILE* file = std::fopen(path, "we");
    // Lives as long as the process; the C library flushes it at exit.
    return file ? new ChangeRecord(file) : nullptr;
}

ChangeRecord::ChangeRecord(std::FILE* file) : file_(file) {}

void ChangeRecord::tick(int intervalMs)
{
    std::fprintf(file_, "tick %d\n", intervalMs);
}

void ChangeRecord::copy(QRect from, QPoint to)
{
    if (!from.isEmpty())
        std::fprintf(file_, "copy %d %d %d %d %d %d\n", from.x(), from.y(), from.width(), from.height(), to.x(),
                     to.y());
}

void ChangeRecord::put(const QRegion& region)
{
    for (const QRect& r : region)
        std::fprintf(file_, "put %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
}

void ChangeRecord::putScaled(const QRegion& region, QRect picture)
{
    // A region of three rectangles gives three lines, each ending in the same four numbers of the
    // whole picture.
    for (const QRect& r : region) {
        std::fprintf(file_, "scaled %d %d %d %d %d %d %d %d\n", r.x(), r.y(), r.width(), r.height(), picture.x(),
                     picture.y(), picture.width(), picture.height());
    }
}

void ChangeRecord::fill(const QRegion& region, std::uint32_t color)
{
    for (const QRect& r : region)
        std::fprintf(file_, "fill %d %d %d %d %u\n", r.x(), r.y(), r.width(), r.height(), color);
}

} // namespace platform
