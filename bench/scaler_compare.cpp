// The program's scaling kernel against the libraries' smooth scaling, on the
// rectangles a saver run scaled (recorded with VORTISK_CHANGE_RECORD): each
// kernel writes the same parts of the picture at the same sizes, tick by tick.
//
//     scaler_compare [--rounds N] [--only KERNEL] RECORD INTERVAL_MS [PICTURE]
//
// For each kernel (or the one named) it prints its CPU time a tick, all its
// threads' (best of N rounds, default 3), and how far its pixels lie from the
// program's, per channel: the largest difference and the mean. Each kernel
// runs inside a function of its own (run*), so that callgrind can count each
// one's instructions; Qt's kernels hand work to threads of their own, which
// --only keeps to the one kernel (program, uncached, qimage, qpainter, pixman).
//
// The kernels:
// - program: the picture control's kernel as it runs in the saver, with its
//   budget of rows scaled across kept for the sizes that come again;
// - program, uncached: the same from the source rows every time;
// - QImage::scaled: Qt's smooth scaling of the whole picture to the tick's size
//   (its only form), the tick's parts copied from it;
// - QPainter: Qt's smooth drawing of the picture scaled, cut to each part;
// - pixman: pixman_image_composite32 with a bilinear filter, edges padded,
//   writing each part alone.

#include "RecordedTicks.h"

#include "platform/Picture.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"
#include "support/ToolkitAccess.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bench::Request;
using bench::Tick;

struct Part {
    QRect part; // in the coordinates of the picture scaled to `size`
    QSize size;
    std::size_t offset; // of its pixels in the output, rows part.width() apart
};

// Every thread's time: a library that spreads its work over threads pays for all of it.
double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void copyPart(const QImage& scaled, QRect part, std::uint32_t* target)
{
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(target + static_cast<std::size_t>(y) * part.width(),
                    scaled.constScanLine(part.top() + y) + part.left() * 4, static_cast<std::size_t>(part.width()) * 4);
}

// The saver's own path: PictureWidget::writeScaled's choice, without the widget.
__attribute__((noinline)) void scaleAsProgram(const QImage& image, const std::vector<Part>& parts, std::uint32_t* out,
                                              bool cached)
{
    static platform::ScaledPictureCache cache(1024 * 1024);
    static platform::SmoothScaler scaler;
    static QImage averaged;
    for (const Part& p : parts) {
        std::uint32_t* target = out + p.offset;
        if (platform::SmoothScaler::needsAveraging(image, p.size)) {
            if (averaged.size() != p.size)
                averaged = platform::SmoothScaler::scaled(image, p.size);
            copyPart(averaged, p.part, target);
        } else if (const auto* rows = cached ? cache.findOrMake(image, p.size.width()) : nullptr) {
            scaler.scale(*rows, p.size, p.part, target, p.part.width());
        } else {
            scaler.scale(image, p.size, p.part, target, p.part.width());
        }
    }
}

__attribute__((noinline)) void runProgram(const QImage& image, const std::vector<Part>& parts, std::uint32_t* out)
{
    scaleAsProgram(image, parts, out, true);
}

__attribute__((noinline)) void runProgramUncached(const QImage& image, const std::vector<Part>& parts,
                                                  std::uint32_t* out)
{
    scaleAsProgram(image, parts, out, false);
}

__attribute__((noinline)) void runQtScaled(const QImage& image, const std::vector<Part>& parts, std::uint32_t* out)
{
    QImage scaled;
    for (const Part& p : parts) {
        if (scaled.size() != p.size)
            scaled = image.scaled(p.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        copyPart(scaled, p.part, out + p.offset);
    }
}

__attribute__((noinline)) void runPainter(const QImage& image, const std::vector<Part>& parts, std::uint32_t* out)
{
    for (const Part& p : parts) {
        QImage target(reinterpret_cast<uchar*>(out + p.offset), p.part.width(), p.part.height(), p.part.width() * 4,
                      image.format());
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(-p.part.topLeft(), p.size), image);
    }
}

__attribute__((noinline)) void runPixman(const QImage& image, const std::vector<Part>& parts, std::uint32_t* out)
{
    const pixman_format_code_t format = image.hasAlphaChannel() ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    pixman_image_t* source = pixman_image_create_bits(
        format, image.width(), image.height(), reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(image.constBits())),
        static_cast<int>(image.bytesPerLine()));
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    QSize size;
    for (const Part& p : parts) {
        if (p.size != size) {
            size = p.size;
            // Destination to source: the picture's size over the scaled size, in the
            // program's own steps, so that both sample at the same places.
            pixman_transform_t transform;
            pixman_transform_init_scale(&transform, (pixman_fixed_t(image.width()) << 16) / size.width(),
                                        (pixman_fixed_t(image.height()) << 16) / size.height());
            pixman_image_set_transform(source, &transform);
        }
        pixman_image_t* target =
            pixman_image_create_bits(format, p.part.width(), p.part.height(), out + p.offset, p.part.width() * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, p.part.x(), p.part.y(), 0, 0, 0, 0,
                                 p.part.width(), p.part.height());
        pixman_image_unref(target);
    }
    pixman_image_unref(source);
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// Over the colour channels; the fourth byte (unused in RGB32) is left out.
Difference differ(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int delta = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            d.largest = std::max(d.largest, delta);
            sum += delta;
        }
    }
    d.mean = a.empty() ? 0 : sum / (3.0 * static_cast<double>(a.size()));
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    std::string only;
    std::vector<char*> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: scaler_compare [--rounds N] [--only KERNEL] RECORD INTERVAL_MS [PICTURE]\n");
        return 2;
    }
    const std::vector<Tick> ticks = bench::readTicks(args[0], std::atoi(args[1]));
    const auto picture = args.size() > 2 ? platform::LoadPicture(args[2]) : platform::ResourcePicture("flower.bmp");
    if (!picture || picture->isNull()) {
        std::fprintf(stderr, "scaler_compare: no picture\n");
        return 1;
    }
    const QImage image = platform::testing::Access::data(*picture)->image;

    std::vector<std::vector<Part>> parts;
    std::size_t largest = 0;
    std::size_t pixels = 0;
    for (const Tick& tick : ticks) {
        std::vector<Part> scaled;
        std::size_t offset = 0;
        for (const Request& r : tick) {
            if (r.kind != Request::Scaled)
                continue;
            scaled.push_back({QRect(r.x - r.a, r.y - r.b, r.w, r.h), QSize(r.c, r.d), offset});
            offset += static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
        }
        if (scaled.empty())
            continue;
        largest = std::max(largest, offset);
        pixels += offset;
        parts.push_back(std::move(scaled));
    }
    if (parts.empty()) {
        std::fprintf(stderr, "scaler_compare: no scaled rectangles in %s\n", args[0]);
        return 1;
    }

    struct Kernel {
        const char* key;
        const char* name;
        std::function<void(const std::vector<Part>&, std::uint32_t*)> run;
    };
    const Kernel kernels[] = {
        {"program", "program", [&](const auto& p, auto* out) { runProgram(image, p, out); }},
        {"uncached", "program, uncached", [&](const auto& p, auto* out) { runProgramUncached(image, p, out); }},
        {"qimage", "QImage::scaled, smooth", [&](const auto& p, auto* out) { runQtScaled(image, p, out); }},
        {"qpainter", "QPainter::drawImage, smooth", [&](const auto& p, auto* out) { runPainter(image, p, out); }},
        {"pixman", "pixman, bilinear", [&](const auto& p, auto* out) { runPixman(image, p, out); }},
    };
    std::printf("%zu ticks with scaled parts, %.0f pixels a tick, %dx%d picture; ms a tick: best of %d rounds\n",
                parts.size(), double(pixels) / double(parts.size()), image.width(), image.height(), rounds);

    // The program's pixels, the yardstick of the others'.
    std::vector<std::uint32_t> expected;
    for (const auto& tick : parts) {
        std::vector<std::uint32_t> out(largest);
        scaleAsProgram(image, tick, out.data(), true);
        expected.insert(expected.end(), out.begin(),
                        out.begin() + static_cast<std::ptrdiff_t>(tick.back().offset)
                            + tick.back().part.width() * tick.back().part.height());
    }
    for (const Kernel& kernel : kernels) {
        if (!only.empty() && only != kernel.key)
            continue;
        std::vector<std::uint32_t> out(largest);
        std::vector<std::uint32_t> written;
        double best = 0;
        for (int round = 0; round < rounds; ++round) {
            written.clear();
            double ms = 0;
            for (const auto& tick : parts) {
                const double before = processMs();
                kernel.run(tick, out.data());
                ms += processMs() - before;
                if (round == 0) {
                    written.insert(written.end(), out.begin(),
                                   out.begin() + static_cast<std::ptrdiff_t>(tick.back().offset)
                                       + tick.back().part.width() * tick.back().part.height());
                }
            }
            best = round == 0 ? ms : std::min(best, ms);
            if (round == 0) {
                const Difference d = differ(expected, written);
                std::printf("%-28s differs from the program's by at most %d, %.4f on average per channel", kernel.name,
                            d.largest, d.mean);
            }
        }
        std::printf("; %.4f ms a tick\n", best / double(parts.size()));
        std::fflush(stdout);
    }
    return 0;
}
