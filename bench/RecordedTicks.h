#pragma once

// The ticks a saver run recorded with VORTISK_CHANGE_RECORD, as the benchmarks
// read them back: each tick's rectangles copied, put, scaled and put, filled.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct Request {
    enum Kind { Copy, Put, Scaled, Fill } kind;
    int x, y, w, h;
    int a = 0, b = 0, c = 0, d = 0; // copy: destination; scaled: the picture's rectangle
    std::uint32_t color = 0;
};

using Tick = std::vector<Request>;

// The ticks of the timer of `interval` ms, in order.
inline std::vector<Tick> readTicks(const char* path, int interval)
{
    std::ifstream in(path);
    std::vector<Tick> ticks;
    bool ours = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "tick") {
            int ms = 0;
            words >> ms;
            ours = ms == interval;
            if (ours)
                ticks.emplace_back();
            continue;
        }
        if (!ours)
            continue;
        Request r{Request::Put, 0, 0, 0, 0};
        words >> r.x >> r.y >> r.w >> r.h;
        if (kind == "copy") {
            r.kind = Request::Copy;
            words >> r.a >> r.b;
        } else if (kind == "put") {
            r.kind = Request::Put;
        } else if (kind == "scaled") {
            r.kind = Request::Scaled;
            words >> r.a >> r.b >> r.c >> r.d;
        } else if (kind == "fill") {
            r.kind = Request::Fill;
            words >> r.color;
        } else {
            continue;
        }
        if (r.w > 0 && r.h > 0)
            ticks.back().push_back(r);
    }
    return ticks;
}

} // namespace bench
