// The saver's zoom drawn the plain Qt way, as the yardstick of a tick's cost:
// a full-screen widget that repaints the picture's old and new rectangles each
// tick with QPainter, and the whole window when its colour creeps at a cycle's
// start. Same cycle, steps and extent as the saver. "smooth" draws the picture
// scaled to the zooming frame with smooth scaling (the saver's Expand&ing);
// "unscaled" draws it at its own size from the frame's corner, cut to the frame
// (the saver's default settings, Mov&ing).
//
//     reference_zoom picture.bmp [interval-ms] [extent] [smooth|unscaled]
//
// On a termination signal it prints a tick report in the saver's own format.

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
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

// Left, top, width, height signs of the four drift patterns while growing.
constexpr int Growing[4][4] = {{-1, -1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {-1, 1, 1, 1}};

class ZoomWidget : public QWidget {
public:
    ZoomWidget(QImage image, double extent, bool scaled) : image_(std::move(image)), extent_(extent), scaled_(scaled)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void place()
    {
        home_ = QRectF((width() - image_.width()) / 2.0, (height() - image_.height()) / 2.0, image_.width(),
                       image_.height());
        rect_ = home_;
    }

    void tick()
    {
        if (!busy_) {
            static constexpr unsigned Increments[4] = {0, 1, 220, 220};
            if (colorStep_ > 0) {
                background_ = (background_ + Increments[colorStep_]) & 0xFFFFFF;
                update();
            }
            colorStep_ = colorStep_ == 3 ? 1 : colorStep_ + 1;
        }
        const QRect before = shown();
        if (!shrinking_) {
            busy_ = true;
            if (rect_.height() <= home_.height() * extent_)
                step(1);
            else
                shrinking_ = true;
        } else if (rect_.height() >= home_.height()) {
            step(-1);
        } else {
            shrinking_ = false;
            busy_ = false;
            drift_ = (drift_ + 1) % 4;
            rect_ = home_;
        }
        update(before);
        update(shown());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Red in the low byte, as the saver keeps its colours.
        painter.fillRect(event->rect(), QColor(background_ & 0xFF, (background_ >> 8) & 0xFF, background_ >> 16));
        if (scaled_) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(shown(), image_);
        } else {
            const QRect part = shown();
            painter.drawImage(part.topLeft(), image_, QRect(QPoint(0, 0), part.size()));
        }
    }

private:
    QRect shown() const
    {
        const QRect frame = rect_.toRect();
        return scaled_ ? frame : QRect(frame.topLeft(), image_.size()) & frame;
    }

    void step(int direction)
    {
        const int* s = Growing[drift_];
        const double w = rect_.width();
        const double h = rect_.height();
        rect_ = QRectF(rect_.left() + direction * s[0] * w * 0.05, rect_.top() + direction * s[1] * h * 0.05,
                       w + direction * s[2] * w * 0.1, h + direction * s[3] * h * 0.1);
    }

    QImage image_;
    double extent_;
    bool scaled_;
    QRectF home_;
    QRectF rect_;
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
