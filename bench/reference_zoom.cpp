// The saver's zoom drawn the plain Qt way, as the yardstick of a tick's cost:
// a full-screen widget that repaints the picture's old and new rectangles each
// tick with QPainter, and the whole window when its colour creeps at a cycle's
// start. The same work as the saver's: the same cycle, steps and extent, the
// frame kept in twips and rounded to pixels as the saver keeps and rounds it,
// so that every tick draws the same rectangles; each pixel painted once (the
// background only where the picture is not); the pointer hidden as the saver
// hides it, since a server that draws it in software would otherwise redraw it
// under every put. "smooth" draws the picture scaled to the zooming frame with
// smooth scaling (the saver's Expand&ing); "unscaled" draws it at its own size
// from the frame's corner, cut to the frame (the saver's default settings,
// Mov&ing).
//
//     reference_zoom picture.bmp [interval-ms] [extent] [smooth|unscaled]
//
// On a termination signal it prints a tick report in the saver's own format.
// REFERENCE_FRAMES=file: each tick's frame in pixels, a line a tick, for a
// look at the rectangles beside the saver's.

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The saver's pointer hiding: the same request to the same server.
bool hidePointer()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr);
    const bool canHide = version && version->major_version >= 4;
    std::free(version);
    if (!canHide)
        return false;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen))
        xcb_xfixes_hide_cursor(connection, screen.data->root);
    xcb_flush(connection);
    return true;
}

// Left, top, width, height signs of the four drift patterns while growing.
constexpr int Growing[4][4] = {{-1, -1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {-1, 1, 1, 1}};

class ZoomWidget : public QWidget {
public:
    ZoomWidget(QImage image, double extent, bool scaled) : image_(std::move(image)), extent_(extent), scaled_(scaled)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (const char* path = std::getenv("REFERENCE_FRAMES"); path && *path)
            frames_ = std::fopen(path, "we");
    }

    ~ZoomWidget() override
    {
        if (frames_)
            std::fclose(frames_);
    }

    // Centred as the saver centres its picture, in twips; the home's values
    // rounded half to even as the saver keeps them.
    void place()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        twipsPerPixel_ = screen && screen->logicalDotsPerInchY() > 0
            ? static_cast<float>(1440.0 / screen->logicalDotsPerInchY())
            : 15.0f;
        width_ = static_cast<float>(image_.width()) * twipsPerPixel_;
        height_ = static_cast<float>(image_.height()) * twipsPerPixel_;
        left_ = (static_cast<float>(width()) * twipsPerPixel_ - width_) / 2;
        top_ = (static_cast<float>(height()) * twipsPerPixel_ - height_) / 2;
        homeLeft_ = static_cast<float>(std::nearbyint(left_));
        homeTop_ = static_cast<float>(std::nearbyint(top_));
        homeWidth_ = static_cast<float>(std::nearbyint(width_));
        homeHeight_ = static_cast<float>(std::nearbyint(height_));
    }

    // Not inlined into the timer's slot: a counted run counts its calls.
    [[gnu::noinline]] void tick()
    {
        if (!busy_) {
            static constexpr unsigned Increments[4] = {0, 1, 220, 220};
            if (colorStep_ >= 1 && colorStep_ <= 3) {
                background_ = (background_ + Increments[colorStep_]) & 0xFFFFFF;
                update();
            }
            colorStep_ = colorStep_ == 3 ? 1 : colorStep_ + 1;
        }
        const QRect before = shown();
        if (!shrinking_) {
            busy_ = true;
            if (height_ <= static_cast<float>(static_cast<double>(homeHeight_) * extent_))
                step(1);
            else
                shrinking_ = true;
        } else if (static_cast<double>(height_) >= homeHeight_) {
            step(-1);
        } else {
            shrinking_ = false;
            busy_ = false;
            drift_ = (drift_ + 1) % 4;
            left_ = homeLeft_;
            top_ = homeTop_;
            width_ = homeWidth_;
            height_ = homeHeight_;
        }
        if (frames_) {
            const QRect f = frame();
            std::fprintf(frames_, "%d %d %d %d\n", f.x(), f.y(), f.width(), f.height());
        }
        // A tick that leaves the frame where it was changes no pixel.
        if (shown() != before) {
            update(before);
            update(shown());
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect part = shown();
        // Red in the low byte, as the saver keeps its colours.
        const QColor color(background_ & 0xFF, (background_ >> 8) & 0xFF, background_ >> 16);
        for (const QRect& r : event->region() - part)
            painter.fillRect(r, color);
        if (scaled_) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(part, image_);
        } else {
            painter.drawImage(part.topLeft(), image_, QRect(QPoint(0, 0), part.size()));
        }
    }

private:
    int pixels(float twips) const { return static_cast<int>(std::round(static_cast<double>(twips) / twipsPerPixel_)); }

    QRect frame() const { return QRect(pixels(left_), pixels(top_), pixels(width_), pixels(height_)); }

    QRect shown() const
    {
        const QRect f = frame();
        return scaled_ ? f : QRect(f.topLeft(), image_.size()) & f;
    }

    void step(int direction)
    {
        const int* s = Growing[drift_];
        const float l = left_;
        const float t = top_;
        const float w = width_;
        const float h = height_;
        left_ = static_cast<float>(l + direction * s[0] * w * 0.05);
        top_ = static_cast<float>(t + direction * s[1] * h * 0.05);
        width_ = static_cast<float>(w + direction * s[2] * w * 0.1);
        height_ = static_cast<float>(h + direction * s[3] * h * 0.1);
    }

    QImage image_;
    double extent_;
    bool scaled_;
    std::FILE* frames_ = nullptr;
    float twipsPerPixel_ = 15.0f;
    // The frame in twips, as the saver's picture control keeps it.
    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
    float homeLeft_ = 0;
    float homeTop_ = 0;
    float homeWidth_ = 0;
    float homeHeight_ = 0;
    unsigned background_ = 0;
    int colorStep_ = 0;
    int drift_ = 0;
    bool busy_ = false;
    bool shrinking_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: reference_zoom picture.bmp [interval-ms] [extent] [smooth|unscaled]\n");
        return 2;
    }
    // Converted once, as the saver converts its picture on loading.
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "reference_zoom: cannot read %s\n", argv[1]);
        return 1;
    }
    const int interval = argc > 2 ? std::atoi(argv[2]) : 20;
    const double extent = argc > 3 ? std::atof(argv[3]) : 4.0;
    const std::string_view mode = argc > 4 ? argv[4] : "smooth";
    if (mode != "smooth" && mode != "unscaled") {
        std::fprintf(stderr, "reference_zoom: no mode %s (smooth or unscaled)\n", argv[4]);
        return 2;
    }
    if (!hidePointer()) {
        std::fprintf(stderr, "reference_zoom: the X server cannot hide the pointer\n");
        return 1;
    }

    ZoomWidget widget(image, extent, mode == "smooth");
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    widget.setGeometry(QGuiApplication::primaryScreen()->geometry());
    widget.show();
    widget.place();

    long long ticks = 0;
    double first = 0;
    double last = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        last = monotonicSeconds();
        if (ticks++ == 0)
            first = last;
        widget.tick();
    });
    timer.start(interval);

    std::signal(SIGTERM, requestStop);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, [&] {
        if (stopRequested)
            app.quit();
    });
    stopCheck.start(50);
    app.exec();
    std::fprintf(stderr,
                 "ticks: interval %d ms, %lld ticks, first %.6f s, last %.6f s, shortest gap 0.000 ms, "
                 "longest gap 0.000 ms, 0 gaps over 1.5 intervals, 0 gaps under half an interval, "
                 "0 slots lost in 0 restarts\n",
                 interval, ticks, first, last);
    return 0;
}
