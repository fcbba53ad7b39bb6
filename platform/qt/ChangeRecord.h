#pragma once

// With VORTISK_CHANGE_RECORD naming a file, writes there what each tick changes
// on the screen and how the least work would change it: rectangles copied
// inside the X server, put from the program's pixels (scaled or not), filled
// with a colour. A benchmark replays them to learn what the server must do at
// the least. Off, it costs one test of a pointer.

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <cstdio>

namespace platform {

class ChangeRecord {
public:
    // Null unless the environment asks for a record.
    static ChangeRecord* active() { return active_; }

    void tick(int intervalMs);
    void copy(QRect from, QPoint to);
    void put(const QRegion& region);
    // Pixels of a picture scaled to `picture` (in the same coordinates).
    void putScaled(const QRegion& region, QRect picture);
    void fill(const QRegion& region, std::uint32_t color);

private:
    explicit ChangeRecord(std::FILE* file);
    static ChangeRecord* open();

    static ChangeRecord* active_;
    std::FILE* file_;
};

} // namespace platform
