// How long the file list takes to open a folder of 10,000 files: listing,
// filtering, sorting, filling the view and painting it once.
//
//     file_list_bench [folder-to-create-files-in]

#include "platform/EventLoopClock.h"
#include "platform/FileListBox.h"
#include "platform/Program.h"
#include "platform/Window.h"
#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int FileCount = 10000;
constexpr int Runs = 10;
// The median must stay below this, or the exit status is 1.
constexpr double TargetMs = 200;

class ListWindow : public platform::Window {
public:
    ListWindow()
    {
        move(1125, 1545, 7365, 4020);
        File1.move(120, 720, 2415, 2370);
    }
    platform::FileListBox File1{*this};
};

bool makeFolder(const QString& folder, const char* extension)
{
    if (!QDir().mkpath(folder))
        return false;
    // Every tenth file is a .txt, so 9,000 of the 10,000 can match the pattern. Number 10 becomes
    // "Picture 00010.txt" and 11 "Picture 00011.bmp"; the zero padding makes name order the same
    // as number order.
    for (int i = 0; i < FileCount; ++i) {
        // Mostly bitmaps, with other files between them for the pattern to drop.
        const char* kind = i % 10 == 0 ? "txt" : extension;
        QFile file(folder + QStringLiteral("/Picture %1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(kind)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With ten values this averages indexes 5 and 4; with an odd count both indexes name the same
    // middle value. The list must not be empty.
    return (values[values.size() / 2] + values[(values.size() - 1) / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    const QString first = scratch.filePath(QStringLiteral("first"));
    const QString second = scratch.filePath(QStringLiteral("second"));
    // Neither extension has the case of the pattern "*.Bmp" set below, so files are listed only if
    // matching ignores case.
    if (!scratch.isValid() || !makeFolder(first, "bmp") || !makeFolder(second, "BMP")) {
        std::fprintf(stderr, "cannot make the folders\n");
        return 2;
    }

    platform::EventLoopClock clock;
    platform::Program program("/c", false, clock);
    ListWindow window;
    window.File1.setPattern("*.Bmp");
    window.Show();
    // Events from the first showing are handled here, so they don't count towards run 0.
    QApplication::processEvents();

    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    int listed = 0;
    for (int run = 0; run < Runs; ++run) {
        // Alternating folders gives setPath a different path in each run.
        const QString& folder = run % 2 == 0 ? first : second;
        const auto started = Clock::now();
        window.File1.setPath(folder.toStdString());
        // A Qt repaint() paints at once instead of queueing, which puts the painting inside the
        // measured time.
        widgetOf(window.File1)->repaint();
        QApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        listed = window.File1.listCount();
    }
    const double result = median(times);
    std::printf("file list: %d of %d files shown after %.1f ms (median of %d, min %.1f, max %.1f; target < %.0f ms)\n",
                listed, FileCount, result, Runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), TargetMs);
    program.end();
    return result < TargetMs ? 0 : 1;
}
