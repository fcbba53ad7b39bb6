/*
 * These tests pin picture scaling and drawing down to the pixel. Patterned source images go
 * through the smooth scaler, the cache of half-scaled rows, a picture control in a real window,
 * and the window's own drawing with a separate picture layer. The results are compared with a slow
 * reference written out here, with Qt's scaling, or with what Qt renders for the same widget.
 * Target images mostly start out magenta, a colour neither the pattern nor the window uses, so a
 * pixel that nobody writes shows up as a difference. Control positions are given in units of 15 to
 * the pixel.
 */
#include "platform/PictureControl.h"
#include "platform/Program.h"
#include "platform/Window.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/PictureWidget.h"
#include "platform/qt/ScaledPictureCache.h"
#include "platform/qt/SmoothScaler.h"
#include "platform/qt/WindowDrawing.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <memory>

using platform::SmoothScaler;

namespace {

// A picture with detail everywhere: gradients crossed by a checker of 3-pixel squares.
QImage pattern(int width, int height)
{
    // Format_RGB32 has no alpha of its own, so controls showing this image count as opaque; tests
    // that need transparency convert it first.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool square = ((x / 3) + (y / 3)) % 2 == 0;
            // Red climbs with x and green with y from 0 to 255, so a shifted or mirrored result
            // differs in colour. The max keeps a width or height of 1 from dividing by zero.
            image.setPixel(
                x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), square ? 230 : 20));
        }
    }
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    // 256 is more than two channels can differ by, so images of unequal size fail whatever
    // tolerance the caller allows.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage qtSmooth(const QImage& source, QSize size)
{
    QImage result(size, QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), source);
    return result;
}

// Scales only the given part of the enlarged picture, with coordinates counted in the full target
// size. With rows it takes the overload that starts from rows already scaled across; without, the
// one that starts from the source. Both must give the same pixels.
QImage scaledPart(const QImage& source, QSize size, QRect part, const SmoothScaler::AcrossRows* rows = nullptr)
{
    QImage result(part.size(), source.format());
    result.fill(Qt::magenta);
    SmoothScaler scaler;
    // The scaler writes 32-bit pixels and takes its line stride in pixels, hence bytesPerLine
    // divided by 4. The source must therefore be in a 32-bit format.
    auto* pixels = reinterpret_cast<std::uint32_t*>(result.bits());
    if (rows)
        scaler.scale(*rows, size, part, pixels, result.bytesPerLine() / 4);
    else
        scaler.scale(source, size, part, pixels, result.bytesPerLine() / 4);
    return result;
}

// Smooth scaling one pixel at a time, as the kernel's sums are meant to come out: pixel
// centres on pixel centres in 16.16 steps, the edges repeated, weights in 256ths, mixed
// across each source row first, then down between two such rows, each sum rounded.
std::uint32_t mixedByHand(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    // Each channel is mixed alone. The added 128 rounds to nearest, and the largest sum, 255 * 256
    // + 128, still shifts down to 255, so nothing spills into the next channel. Mixing 0 and 255
    // with weight 32 gives (8160 + 128) >> 8 = 32.
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t x = (a >> shift) & 0xFF;
        const std::uint32_t y = (b >> shift) & 0xFF;
        result |= ((x * (256 - w) + y * w + 128) >> 8) << shift;
    }
    return result;
}

// The two neighbouring source pixels for one target pixel along one axis, and the share of the
// second in 256ths. At the edges both indexes are the same and the weight is 0.
struct HandSample {
    int first;
    int second;
    std::uint32_t weight;
};

HandSample sampleByHand(std::int64_t index, std::int64_t length, int sourceLength)
{
    // The step is cut down to a whole 16.16 number, and the exact comparisons depend on that same
    // truncation. Widening to 64 bits before the shift keeps large lengths and the product with
    // index from overflowing.
    const std::int64_t step = (static_cast<std::int64_t>(sourceLength) << 16) / length;
    // Half a step reaches the target pixel's centre, and 0x8000 takes off half a source pixel. For
    // 2 source pixels and 8 target pixels the step is 16384, so index 2 lands at 8192: pixels 0
    // and 1 with weight 32.
    const std::int64_t position = index * step + step / 2 - 0x8000;
    if (position <= 0)
        return {0, 0, 0};
    const int first = static_cast<int>(position >> 16);
    // From the centre of the last source pixel on there is no right neighbour, so the last pixel
    // repeats. This also keeps first + 1 inside the source.
    if (first >= sourceLength - 1)
        return {sourceLength - 1, sourceLength - 1, 0};
    // Only the top 8 of the 16 fraction bits count, so the weight runs from 0 to 255 and never
    // reaches a full 256.
    return {first, first + 1, static_cast<std::uint32_t>((position >> 8) & 0xFF)};
}

QImage scaledByHand(const QImage& source, QSize size, QRect part)
{
    QImage result(part.size(), source.format());
    for (int y = 0; y < part.height(); ++y) {
        // The index counts from the start of the whole scaled picture, not of the part, which is
        // what lets a part equal the same cut from the whole. For 80 source columns at width 517
        // the step is 10140, so column 131 lands at 1300642: source columns 19 and 20 with weight
        // 216.
        const HandSample down = sampleByHand(part.top() + y, size.height(), source.height());
        for (int x = 0; x < part.width(); ++x) {
            const HandSample across = sampleByHand(part.left() + x, size.width(), source.width());
            auto row = [&](int sourceRow) {
                return mixedByHand(source.pixel(across.first, sourceRow), source.pixel(across.second, sourceRow),
                                   across.weight);
            };
            result.setPixel(x, y, mixedByHand(row(down.first), row(down.second), down.weight));
        }
    }
    return result;
}

// A window of its own with one picture control, on virtual time.
struct Stage {
    explicit Stage(QImage image)
        : picture(platform::testing::Access::picture(
            std::make_shared<const platform::PictureData>(platform::PictureData{std::move(image)})))
    {
        // Without a border the widget is exactly the 300 by 200 pixels set below, so control
        // positions and image positions agree. The blue background tells window pixels apart from
        // picture pixels.
        window.setBorderStyle(platform::Window::BorderStyle::None);
        window.setBackColor(platform::rgb(0, 0, 255));
        window.move(0, 0, 300 * 15, 200 * 15);
        control.setPicture(picture);
    }
    // The window's pixels, painted into an image as into the screen's.
    QImage rendered() const
    {
        QWidget* widget = widgetOf(window);
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        widget->render(&image);
        return image;
    }

    // Members are built in this order and destroyed in reverse: the program is handed the clock,
    // and the control is handed the window, so each must be declared after what it uses.
    support::TestClock clock;
    platform::Program program{"", false, clock};
    platform::Window window;
    platform::PictureControl control{window};
    platform::Picture picture;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row and reads its values with QFETCH.
class PictureDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void oneColourStaysOneColour_data();
    void oneColourStaysOneColour();
    void blendsBetweenPixels();
    void closeToTheToolkitsSmoothScaling_data();
    void closeToTheToolkitsSmoothScaling();
    void partsMatchTheWhole_data();
    void partsMatchTheWhole();
    void everyPixelIsItsExactSum_data();
    void everyPixelIsItsExactSum();
    void strongReductionAverages();
    void cacheKeepsWithinItsBudget();
    void stretchedDrawing_data();
    void stretchedDrawing();
    void sameOnAnyPaintDevice_data();
    void sameOnAnyPaintDevice();
    void naturalSizeDrawing_data();
    void naturalSizeDrawing();
    void borderAroundThePicture();
    void writtenPixelsAreThePaintedOnes_data();
    void writtenPixelsAreThePaintedOnes();
    void ownDrawingShowsWhatTheToolkitPaints_data();
    void ownDrawingShowsWhatTheToolkitPaints();
};

void PictureDrawingTest::oneColourStaysOneColour_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(97, 61);
    QTest::newRow("much larger") << QSize(400, 300);
    QTest::newRow("smaller") << QSize(23, 17);
    QTest::newRow("one pixel") << QSize(1, 1);
}

void PictureDrawingTest::oneColourStaysOneColour()
{
    QFETCH(QSize, size);
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(qRgb(201, 13, 77));
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(qRgb(201, 13, 77));
    // The tolerance is zero because mixing a value with itself must return it: (201 * 256 + 128)
    // >> 8 is 201 whatever the weight. Weights that did not add up to 256 would show here as a
    // drift in colour.
    QCOMPARE(largestDifference(SmoothScaler::scaled(source, size), expected), 0);
}

void PictureDrawingTest::blendsBetweenPixels()
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage scaled = SmoothScaler::scaled(source, QSize(8, 1));
    // Smooth, not blocky: the values climb step by step between the two ends.
    QList<int> reds;
    for (int x = 0; x < 8; ++x)
        reds.append(qRed(scaled.pixel(x, 0)));
    QCOMPARE(reds.first(), 0);
    QCOMPARE(reds.last(), 255);
    QVERIFY(std::is_sorted(reds.begin(), reds.end()));
    // The eight positions give 0, 0, 32, 96, 159, 223, 255, 255. Two target pixels at each end lie
    // beyond the outer source centres and repeat the edge, which leaves six different values.
    QCOMPARE(QSet<int>(reds.begin(), reds.end()).size(), 6);
}

void PictureDrawingTest::closeToTheToolkitsSmoothScaling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1.1 times") << QSize(88, 66);
    QTest::newRow("1.7 times") << QSize(136, 102);
    QTest::newRow("4 times") << QSize(320, 240);
    QTest::newRow("wider only") << QSize(200, 60);
    QTest::newRow("0.6 times") << QSize(48, 36);
}

void PictureDrawingTest::closeToTheToolkitsSmoothScaling()
{
    QFETCH(QSize, size);
    const QImage source = pattern(80, 60);
    // Qt's painter need not round as the scaler does, so a few levels of difference in a channel
    // are accepted. The strict check is the one against the sums worked out by hand.
    QVERIFY(largestDifference(SmoothScaler::scaled(source, size), qtSmooth(source, size)) <= 3);
}

void PictureDrawingTest::partsMatchTheWhole_data()
{
    QTest::addColumn<QRect>("part");
    QTest::newRow("whole") << QRect(0, 0, 217, 163);
    QTest::newRow("top-left") << QRect(0, 0, 50, 40);
    QTest::newRow("middle") << QRect(61, 37, 90, 71);
    QTest::newRow("bottom-right") << QRect(150, 100, 67, 63);
    QTest::newRow("one pixel") << QRect(100, 100, 1, 1);
    // Column 216 is the last of 217, where the right neighbour is missing and the edge repeats.
    QTest::newRow("one column") << QRect(216, 0, 1, 163);
}

void PictureDrawingTest::partsMatchTheWhole()
{
    QFETCH(QRect, part);
    const QImage source = pattern(80, 60);
    const QSize size(217, 163);
    const QImage whole = SmoothScaler::scaled(source, size);
    QCOMPARE(scaledPart(source, size, part), whole.copy(part));
    // These rows already have the target width but still the source's height, so only the mixing
    // downwards is left to do for a part.
    const SmoothScaler::AcrossRows rows = SmoothScaler::across(source, size.width());
    QCOMPARE(scaledPart(source, size, part, &rows), whole.copy(part));
}

void PictureDrawingTest::everyPixelIsItsExactSum_data()
{
    // Widths of every remainder by eight and four, where wide steps hand over to narrow ones;
    // a reduction, whose neighbours are gathered; parts that start inside the picture.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("part");
    QTest::newRow("4 times") << QSize(320, 240) << QRect(0, 0, 320, 240);
    for (int width = 81; width <= 95; width += 2)
        QTest::addRow("width %d", width) << QSize(width, 75) << QRect(0, 0, width, 75);
    QTest::newRow("0.6 times") << QSize(48, 36) << QRect(0, 0, 48, 36);
    QTest::newRow("part inside") << QSize(517, 389) << QRect(131, 77, 203, 150);
    // This part ends exactly at the picture's last column and row, since 500 + 17 = 517 and 300 +
    // 89 = 389, so the repeated edges are covered for a part that starts inside.
    QTest::newRow("right edge") << QSize(517, 389) << QRect(500, 300, 17, 89);
}

void PictureDrawingTest::everyPixelIsItsExactSum()
{
    QFETCH(QSize, size);
    QFETCH(QRect, part);
    QImage source = pattern(80, 60).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Alpha of its own in every pixel, premultiplied, so that no channel rides along.
    for (int y = 0; y < source.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Alpha runs from 255 down to 56 and changes from pixel to pixel. It never gets near
            // zero, where premultiplying would wipe out the colours and leave little to compare.
            const int alpha = 255 - (x * 7 + y * 13) % 200;
            line[x] = qPremultiply(qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha));
        }
    }
    const QImage expected = scaledByHand(source, size, part);
    QCOMPARE(scaledPart(source, size, part), expected);
    const SmoothScaler::AcrossRows rows = SmoothScaler::across(source, size.width());
    QCOMPARE(scaledPart(source, size, part, &rows), expected);
}

void PictureDrawingTest::strongReductionAverages()
{
    const QImage source = pattern(300, 200);
    const QSize size(60, 40);
    // At five source pixels to one target pixel, mixing two neighbours would skip most of the
    // source. Such reductions must give exactly what Qt's smooth image scaling gives, while the
    // milder 0.6 times case above still follows the two-neighbour sums.
    QVERIFY(SmoothScaler::needsAveraging(source, size));
    QCOMPARE(SmoothScaler::scaled(source, size), source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void PictureDrawingTest::cacheKeepsWithinItsBudget()
{
    const QImage source = pattern(100, 50);
    // Rows across cost 50 rows of 4 bytes a pixel: 200 to 800 bytes a row.
    platform::ScaledPictureCache cache(50 * 4 * 500);
    QVERIFY(cache.findOrMake(source, 200));
    // Widths 200 and 250 together use 450 of the 500 pixels a row that the budget allows. Another
    // 100 would make 550 and is refused with null, while 50 fills the budget exactly and is still
    // accepted.
    QVERIFY(cache.findOrMake(source, 250));
    QCOMPARE(cache.usedBytes(), 50 * 4 * 450);
    QVERIFY(!cache.findOrMake(source, 100)); // would pass the budget
    QVERIFY(cache.findOrMake(source, 50));
    // Kept, not made again, and the first copies stay.
    const SmoothScaler::AcrossRows* again = cache.findOrMake(source, 200);
    QVERIFY(again);
    QCOMPARE(again->width, 200);
    QCOMPARE(again->pixels, SmoothScaler::across(source, 200).pixels);
    QCOMPARE(cache.usedBytes(), 50 * 4 * 500);
    // Another picture starts afresh.
    const QImage other = pattern(100, 50).mirrored();
    QVERIFY(cache.findOrMake(other, 300));
    QCOMPARE(cache.usedBytes(), 50 * 4 * 300);
    QCOMPARE(cache.findOrMake(other, 300)->pixels, SmoothScaler::across(other, 300).pixels);
}

void PictureDrawingTest::stretchedDrawing_data()
{
    QTest::addColumn<bool>("transparency");
    QTest::addColumn<QRect>("control"); // pixels
    // Opaque pictures write into the window's pixels; others go through the painter.
    QTest::newRow("opaque") << false << QRect(20, 10, 150, 120);
    QTest::newRow("opaque, past the window's edges") << false << QRect(-40, -30, 400, 300);
    QTest::newRow("opaque, natural size") << false << QRect(5, 5, 60, 45);
    QTest::newRow("transparency") << true << QRect(20, 10, 150, 120);
    QTest::newRow("transparency, past the window's edges") << true << QRect(-40, -30, 400, 300);
}

void PictureDrawingTest::stretchedDrawing()
{
    QFETCH(bool, transparency);
    QFETCH(QRect, control);

    QImage source = pattern(60, 45);
    // The conversion leaves every pixel fully opaque, so the colours stay the same and only the
    // format decides which way the picture is drawn. That is why one expected image serves both
    // cases.
    if (transparency)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Stage stage(source);
    stage.control.setStretch(true);
    stage.window.Show();
    stage.control.move(control.x() * 15.0f, control.y() * 15.0f, control.width() * 15.0f, control.height() * 15.0f);
    QCOMPARE(widgetOf(stage.control)->testAttribute(Qt::WA_OpaquePaintEvent), !transparency);

    const QImage window = stage.rendered();
    QImage expected = control.size() == source.size() ? source : SmoothScaler::scaled(source, control.size());
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // Only the part of the control inside the window can be compared. A control at (-40, -30) of
    // 400 by 300 covers the whole window, whose pixel (0, 0) must then be pixel (40, 30) of the
    // scaled picture.
    const QRect shown = control & window.rect();
    QCOMPARE(window.copy(shown), expected.copy(shown.translated(-control.topLeft())));
    // The pixel just left of the control must keep the window's colour, which catches drawing
    // outside the frame. A control that starts beyond the left edge has no such pixel.
    if (control.x() > 0)
        QCOMPARE(window.pixelColor(control.x() - 1, control.y()), QColor(0, 0, 255));
}

void PictureDrawingTest::sameOnAnyPaintDevice_data()
{
    QTest::addColumn<QString>("device");
    // Only a plain 32-bit image takes the pixels directly; anything else goes
    // through the painter, with the same result.
    QTest::newRow("pixmap") << "pixmap";
    QTest::newRow("24-bit image") << "rgb888";
}

void PictureDrawingTest::sameOnAnyPaintDevice()
{
    QFETCH(QString, device);
    Stage stage(pattern(60, 45));
    stage.control.setStretch(true);
    stage.window.Show();
    stage.control.move(20 * 15.0f, 10 * 15.0f, 150 * 15.0f, 120 * 15.0f);
    QWidget* widget = widgetOf(stage.window);
    QImage drawn;
    if (device == "pixmap") {
        QPixmap pixmap(widget->size());
        widget->render(&pixmap);
        drawn = pixmap.toImage();
    } else {
        drawn = QImage(widget->size(), QImage::Format_RGB888);
        widget->render(&drawn);
    }
    QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), stage.rendered());
}

void PictureDrawingTest::naturalSizeDrawing_data()
{
    QTest::addColumn<QRect>("control");
    QTest::newRow("larger frame") << QRect(30, 20, 150, 120);
    QTest::newRow("smaller frame clips") << QRect(30, 20, 40, 30);
    QTest::newRow("past the left edge") << QRect(-20, 20, 100, 100);
}

void PictureDrawingTest::naturalSizeDrawing()
{
    QFETCH(QRect, control);

    const QImage source = pattern(60, 45);
    Stage stage(source);
    stage.window.Show();
    stage.control.move(control.x() * 15.0f, control.y() * 15.0f, control.width() * 15.0f, control.height() * 15.0f);
    // It paints every pixel it claims; the rest of a larger frame is left to the window.
    QVERIFY(widgetOf(stage.control)->testAttribute(Qt::WA_OpaquePaintEvent));

    const QImage window = stage.rendered();
    // Unscaled from the frame's top-left corner, clipped to the frame; the
    // window's colour shows in the rest of the frame.
    const QRect picture = QRect(control.topLeft(), source.size()) & control & window.rect();
    QCOMPARE(window.copy(picture), source.copy(picture.translated(-control.topLeft())));
    const QRect frame = control & window.rect();
    // The top-left corner is left out because the picture starts there. The other corners are
    // checked only where the picture does not reach them, so a smaller frame checks none.
    for (const QPoint& p : {frame.bottomRight(), frame.topRight(), frame.bottomLeft()}) {
        if (!picture.contains(p))
            QCOMPARE(window.pixelColor(p), QColor(0, 0, 255));
    }
}

void PictureDrawingTest::borderAroundThePicture()
{
    const QImage source = pattern(60, 45);
    Stage stage(source);
    stage.control.setBorderStyle(platform::PictureControl::BorderStyle::FixedSingle);
    stage.control.move(150, 150);
    stage.window.Show();
    // The natural size holds the picture and 2 pixels of border on each side.
    QCOMPARE(widgetOf(stage.control)->geometry(), QRect(10, 10, 64, 49));
    const QImage window = stage.rendered();
    // The border is two rings of one pixel, grey outside and black inside, and the picture starts
    // at (12, 12).
    QCOMPARE(window.pixelColor(10, 10), QColor(128, 128, 128));
    QCOMPARE(window.pixelColor(11, 11), QColor(0, 0, 0));
    QCOMPARE(window.copy(12, 12, 60, 45), source);
}

void PictureDrawingTest::writtenPixelsAreThePaintedOnes_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("control"); // pixels
    QTest::addColumn<QRect>("part"); // of the widget
    QTest::newRow("enlarged, whole") << true << QRect(20, 10, 150, 120) << QRect(0, 0, 150, 120);
    QTest::newRow("enlarged, a strip") << true << QRect(20, 10, 150, 120) << QRect(7, 33, 101, 9);
    QTest::newRow("reduced") << true << QRect(20, 10, 50, 40) << QRect(0, 0, 50, 40);
    QTest::newRow("averaged") << true << QRect(20, 10, 20, 15) << QRect(0, 0, 20, 15);
    QTest::newRow("natural size, stretched") << true << QRect(5, 5, 60, 45) << QRect(0, 0, 60, 45);
    // The part stays within the picture's 60 by 45 pixels, because the rest of this larger frame
    // belongs to the window and is not the widget's to write.
    QTest::newRow("unscaled in a larger frame") << false << QRect(20, 10, 150, 120) << QRect(0, 0, 60, 45);
    QTest::newRow("unscaled in a smaller frame") << false << QRect(20, 10, 40, 30) << QRect(3, 4, 30, 20);
}

void PictureDrawingTest::writtenPixelsAreThePaintedOnes()
{
    // A window that puts its picture itself shows what the paint would.
    QFETCH(bool, stretch);
    QFETCH(QRect, control);
    QFETCH(QRect, part);
    Stage stage(pattern(60, 45));
    stage.control.setStretch(stretch);
    stage.window.Show();
    stage.control.move(control.x() * 15.0f, control.y() * 15.0f, control.width() * 15.0f, control.height() * 15.0f);
    auto* widget = dynamic_cast<platform::PictureWidget*>(widgetOf(stage.control));
    QVERIFY(widget);
    QVERIFY(widget->drawsOpaque());
    QVERIFY(widget->rect().contains(part));
    QImage written(part.size(), QImage::Format_RGB32);
    written.fill(Qt::magenta);
    widget->writePixels(part, reinterpret_cast<std::uint32_t*>(written.bits()), written.bytesPerLine() / 4);
    // The part is counted from the widget's corner and the rendered image from the window's, so it
    // is moved by the widget's position before cutting.
    const QImage painted = stage.rendered().copy(part.translated(widget->geometry().topLeft()));
    QCOMPARE(written, painted);
}

namespace {

enum class Change { Move, Grow, Recolour, Hide, PastTheEdge, PastAllEdges, NewPicture, Border };

// A compositor's buffer as the room keeps it: what changed since it was last drawn.
struct Buffer {
    Buffer() { image.fill(Qt::magenta); }
    QImage image{300, 200, QImage::Format_RGB32};
    // A new buffer has never been drawn, so all of it is stale. Drawing is limited to this region,
    // and anything wrongly left out stays magenta or keeps an older frame.
    QRegion stale{QRect(0, 0, 300, 200)};
};

} // namespace

void PictureDrawingTest::ownDrawingShowsWhatTheToolkitPaints_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("drawsItself"); // after the change
    // clang-format off
    QTest::newRow("moved")                << Change::Move         << false << true;
    QTest::newRow("moved and resized")    << Change::Grow         << true  << true;
    QTest::newRow("colour changed")       << Change::Recolour     << false << true;
    QTest::newRow("picture hidden")       << Change::Hide         << false << true;
    QTest::newRow("past the left edge")   << Change::PastTheEdge  << true  << true;
    QTest::newRow("grown past all edges") << Change::PastAllEdges << true  << true;
    QTest::newRow("another picture")      << Change::NewPicture   << false << true;
    QTest::newRow("a border: toolkit's")  << Change::Border       << false << false;
    // clang-format on
}

void PictureDrawingTest::ownDrawingShowsWhatTheToolkitPaints()
{
    // Two buffers drawn in turn, each with what changed since it last showed, and the
    // picture's layer over them, as the Wayland room has them shown: each frame shows what
    // the toolkit paints for the window at that time.
    QFETCH(Change, change);
    QFETCH(bool, stretch);
    QFETCH(bool, drawsItself);
    Stage stage(pattern(60, 45));
    stage.control.setStretch(stretch);
    stage.control.move(40 * 15.0f, 30 * 15.0f, 70 * 15.0f, 50 * 15.0f);
    stage.window.Show();
    QWidget* window = widgetOf(stage.window);
    QCOMPARE(window->size(), QSize(300, 200));
    auto picture = [](QImage image) {
        return platform::testing::Access::picture(
            std::make_shared<const platform::PictureData>(platform::PictureData{std::move(image)}));
    };
    // Both pictures have the size of the first one, so a swap changes neither the layer's part nor
    // its size, only its pixels.
    const platform::Picture others[] = {picture(pattern(60, 45).mirrored()), picture(pattern(60, 45).mirrored(true))};
    Buffer buffers[2];
    // The picture's layer as the compositor holds it: drawn again only when it shows anew.
    platform::WindowDrawing::Layer shownLayer;
    QImage layerPixels;
    auto drawing = std::make_unique<platform::WindowDrawing>(*window);
    std::uint32_t shownColor = stage.window.backColor();
    // Produces one frame as the screen would show it. The order matters: look comes first because
    // its answer can make both buffers fully stale, then the buffer is drawn, and only then is the
    // layer asked for and laid over it.
    auto nextFrame = [&](Buffer& buffer) {
        // The room tells a new colour itself: everything changes.
        const bool changedHands = drawing->look();
        const bool recoloured = stage.window.backColor() != shownColor;
        shownColor = stage.window.backColor();
        if (changedHands || recoloured) {
            // Both buffers are marked, not just the current one, because the other still holds the
            // old contents and will be shown in the next frame.
            for (Buffer& each : buffers)
                each.stale = window->rect();
        }
        drawing->draw(buffer.image, buffer.stale, shownColor);
        buffer.stale = QRegion();
        const platform::WindowDrawing::Layer layer = drawing->pictureLayer();
        // The layer's place is deliberately not compared: a picture that only moves keeps its
        // pixels and is laid down elsewhere. Leaving out any of these three conditions would let
        // an old image stand in for a changed picture.
        if (layer.part != shownLayer.part || layer.size != shownLayer.size || layer.pixels != shownLayer.pixels) {
            layerPixels = QImage(layer.part.size(), QImage::Format_RGB32);
            layerPixels.fill(Qt::magenta);
            drawing->drawPicture(layerPixels, layer.part);
        }
        shownLayer = layer;
        // What the compositor shows: the layer over the buffer.
        QImage shown = buffer.image;
        // The painter is a temporary that ends with this statement, so the image is no longer
        // being painted on when it is returned.
        QPainter(&shown).drawImage(layer.place.topLeft(), layerPixels);
        return shown;
    };
    // Renders the reference through the toolkit. Updates are switched on just for that and then
    // put back as they were, so that taking the reference does not disturb the drawing under test.
    auto painted = [&] {
        // The toolkit paints no child of a window whose updates are off.
        const bool off = !window->updatesEnabled();
        window->setUpdatesEnabled(true);
        const QImage image = stage.rendered();
        window->setUpdatesEnabled(!off);
        return image;
    };
    QCOMPARE(nextFrame(buffers[0]), painted());
    QVERIFY(!drawing->drawnByToolkit());
    for (int step = 1; step <= 2; ++step) {
        switch (change) {
        case Change::Move:
            stage.control.move((40 + 7 * step) * 15.0f, (30 - 5 * step) * 15.0f);
            break;
        case Change::Grow:
            // In pixels the frame goes from (40, 30) at 70 by 50 to (37, 28) at 76 by 54, then to
            // (34, 26) at 82 by 58, so both place and scale change at each step.
            stage.control.move((40 - 3 * step) * 15.0f, (30 - 2 * step) * 15.0f, (70 + 6 * step) * 15.0f,
                               (50 + 4 * step) * 15.0f);
            break;
        case Change::Recolour:
            stage.window.setBackColor(platform::rgb(0, 40 * step, 255));
            break;
        case Change::Hide:
            stage.control.setVisible(step == 2);
            break;
        case Change::PastTheEdge:
            // The control is 70 pixels wide, so 40 columns stay visible at x = -30 and 10 at x =
            // -60.
            stage.control.move(-30.0f * 15 * step, 30 * 15.0f);
            break;
        case Change::PastAllEdges:
            // The part shown stays the same while the picture is scaled anew.
            stage.control.move(-10 * 15.0f, -10 * 15.0f, (320 + 20 * step) * 15.0f, (220 + 20 * step) * 15.0f);
            break;
        case Change::NewPicture:
            stage.control.setPicture(others[step - 1]);
            break;
        case Change::Border:
            stage.control.setBorderStyle(step == 1 ? platform::PictureControl::BorderStyle::FixedSingle
                                                   : platform::PictureControl::BorderStyle::None);
            break;
        }
        // Step 1 draws the second buffer for the first time, and step 2 returns to the first
        // buffer, last drawn before either change. Its stale region therefore has to cover both
        // steps.
        Buffer& buffer = buffers[step % 2];
        // Only the buffer's stale pixels are drawn: the rest must be right already.
        const QImage shown = nextFrame(buffer);
        // Asked only after the first step, because the border case takes its border off again in
        // the second. The picture itself is compared after both steps, so the way back is covered
        // too.
        if (step == 1)
            QCOMPARE(!drawing->drawnByToolkit(), drawsItself);
        QCOMPARE(shown, painted());
    }
}

// The generated moc code is included at the end because the Q_OBJECT class is declared in a source
// file, and that code needs the full class before it.
QTEST_MAIN(PictureDrawingTest)
#include "tst_picture_drawing.moc"
