/*
 * Feeds picture files, most of them built byte by byte, to the picture loader and checks which
 * ones load, which pixels come out and how much of a file is read. Qt Test calls each slot ending
 * in _data first to fill a table of rows, then runs the slot of the same name once per row. The
 * helpers at the top produce whole, shortened or oddly stated files, so a row needs only the bytes
 * and the outcome expected of them. Further tests drive the PNG and JPEG filters directly and
 * compare their output byte by byte. The last two check how the background loading thread stops
 * and how it hands over its picture.
 */
#include "BitmapBytes.h"
#include "PngBytes.h"

#include "platform/Picture.h"
#include "platform/qt/JpegDisplayMarkers.h"
#include "platform/qt/PictureData.h"
#include "platform/qt/PictureLoadThread.h"
#include "platform/qt/PictureReading.h"
#include "platform/qt/PngDisplayChunks.h"
#include "support/ToolkitAccess.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

using namespace bitmapbytes;

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
// The order is the palette index: 0 is black, 1 red, 2 green and 3 blue. Pixel bytes in the rows
// below rely on it, so plainRows(5, 3, 2) is expected to show green.
const QList<QRgb> Colours{Black, Red, Green, Blue};

// All 256 entries, the unused ones white: a pixel nobody set cannot pass for black.
QList<QRgb> fullPalette()
{
    QList<QRgb> colours = Colours;
    colours.resize(256, qRgb(255, 255, 255));
    return colours;
}

// Pixels to look at: x, y and the colour expected there.
struct Probe {
    // y counts from the top of the decoded image, while a bitmap normally stores its bottom row
    // first. In a picture 3 high, the first stored row is therefore probed at y = 2.
    int x, y;
    QRgb colour;
};
using Probes = QList<Probe>;

// Encodes in memory with Qt's own writer, which gives well-formed files to start from. The buffer
// writes straight into the array, so the array is declared first and outlives it.
QByteArray saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Takes the array by value, so the caller's file stays whole and can be cut again at another
// place.
QByteArray cut(QByteArray bytes, int by)
{
    bytes.chop(by);
    return bytes;
}

// Returns the raw file and not a decoded picture, so that load_data() can shorten it at exact
// places. The picture has to be built before the resource path is opened.
QByteArray flowerFile()
{
    platform::ResourcePicture("flower.bmp"); // makes the built-in files reachable
    QFile file(":/vortisk/flower.bmp");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Three rows of five pixels, bottom row first, each a run of one index.
QByteArray runRows(int a, int b, int c)
{
    // Each group of four bytes is a run (count 5, then the index) and the line end 0 0. The whole
    // is 12 bytes: the first 8 hold two finished rows, and the first 9 stop between the count and
    // the index of the third run.
    return bytes({5, a, 0, 0, 5, b, 0, 0, 5, c, 0, 0});
}

// Leaves the allocator's free blocks full of a pattern, so that pixels nobody
// sets would show it instead of happening to be 0.
void dirtyFreeMemory()
{
    // The blocks are all held until the end. Freeing each one at once would let the allocator hand
    // out the same block again, and only a little memory would get the pattern.
    std::vector<void*> blocks;
    // Steps of 8 from 16 to 4096 give 511 sizes, with eight blocks of each, so buffers for small
    // pictures are likely to come from patterned memory.
    for (std::size_t size = 16; size <= 4096; size += 8) {
        for (int i = 0; i < 8; ++i) {
            void* block = std::malloc(size);
            std::memset(block, 0xAB, size);
            blocks.push_back(block);
        }
    }
    for (void* block : blocks)
        std::free(block);
}

// Red, green over blue, black.
QByteArray pngWith(const QByteArray& before, const QByteArray& after = {})
{
    using namespace pngbytes;
    // The third header value, 2, is PNG's colour type for plain RGB, so each 6-byte row holds two
    // pixels. `before` lands between the header and the pixels, `after` between the pixels and the
    // end chunk. Lengths are given explicitly because the rows contain zero bytes.
    return Signature + header(2, 2, 2) + before
        + imageData({QByteArray("\xff\0\0\0\xff\0", 6), QByteArray("\0\0\xff\0\0\0", 6)}) + after + end();
}

// An icon file whose one picture is a whole PNG file.
QByteArray iconHolding(const QByteArray& png)
{
    // The first three numbers are the icon file's reserved field, its type (1 for an icon) and its
    // count of pictures. One 16-byte directory entry follows: 2 by 2 pixels, one plane, 32 bits,
    // then the size and place of the data. The data starts at 6 + 16 = 22, directly behind the
    // entry.
    QByteArray icon;
    put16(icon, 0);
    put16(icon, 1);
    put16(icon, 1);
    icon += bytes({2, 2, 0, 0});
    put16(icon, 1);
    put16(icon, 32);
    put32(icon, png.size());
    put32(icon, 6 + 16);
    return icon + png;
}

// A JPEG segment: marker, length, data.
QByteArray segment(int marker, const QByteArray& data)
{
    // The stated length counts its own two bytes and comes high byte first: 65000 bytes of data
    // give 65002, written as FD EA. Data may be at most 65533 bytes, or the length no longer fits
    // into two bytes.
    QByteArray bytes;
    bytes += char(0xFF);
    bytes += char(marker);
    bytes += char((data.size() + 2) >> 8);
    bytes += char((data.size() + 2) & 0xFF);
    return bytes + data;
}

// EXIF data that says the picture is to be turned a quarter clockwise.
QByteArray exifTurned()
{
    // MM selects big-endian numbers. The directory starts at offset 8 and holds one entry: tag
    // 0x0112, type 3 (a 16-bit number), count 1, value 6. The four zero bytes added last say that
    // no further directory follows.
    QByteArray tiff("MM\0\x2A\0\0\0\x08\0\x01", 10);
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // orientation 6
    tiff += QByteArray(4, '\0');
    return QByteArray("Exif\0\0", 6) + tiff;
}

// An 8 by 4 picture, left half red and right half blue, with `segments` after its start.
QByteArray jpegWith(const QByteArray& segments)
{
    // The two bytes split off below are the start marker FF D8, so `segments` comes ahead of
    // everything the encoder wrote. Red on the left keeps the top left corner red after a quarter
    // turn clockwise too, because the old bottom left corner moves there.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    const QByteArray plain = saved(image, "JPG");
    return plain.left(2) + segments + plain.mid(2);
}

} // namespace

// Lets a list of probes travel in a test data column, which stores its values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Probes)

class PictureLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. If it fails, Qt Test runs none of the others.
    void initTestCase();
    void load_data();
    void load();
    void notAFile_data();
    void notAFile();
    void readsNoFurtherThanPixelsReach_data();
    void readsNoFurtherThanPixelsReach();
    void pngMetadataNeverReachesTheDecoder_data();
    void pngMetadataNeverReachesTheDecoder();
    void pngStreamKeepsOnlyWhatThePictureNeeds_data();
    void pngStreamKeepsOnlyWhatThePictureNeeds();
    void jpegMetadataNeverReachesTheDecoder_data();
    void jpegMetadataNeverReachesTheDecoder();
    void jpegStreamKeepsOnlyWhatThePictureNeeds();
    void backgroundReadEndsWhenStopped();
    void readThatNeverLooksAtItsStopHoldsNobody();

private:
    // The bytes as a file of this name in the test's folder, loaded as the saver loads a picture.
    std::optional<platform::Picture> loadWritten(const QByteArray& bytes, const QString& name)
    {
        // Rows of one test share a file name. Opening for writing empties the file first, so
        // nothing of an earlier row is left behind a shorter one.
        const QString path = dir_.filePath(name);
        QFile out(path);
        // QVERIFY leaves a function with a plain return, which does not compile in one that
        // returns a picture. A failed write therefore ends the whole run.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        // Closing flushes what Qt still buffers. Without it the loader could open the file before
        // all the bytes have reached it.
        out.close();
        return platform::LoadPicture(path.toStdString());
    }

    // Shared by all tests of the run and removed with its contents when the test object goes.
    QTemporaryDir dir_;
};

void PictureLoaderTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Qt 6.8's default; the loader's bound must be its own, 128 MiB for the picture.
    QImageReader::setAllocationLimit(256);
}

// Rows that must not load carry an empty size and no probes, because load() returns before it
// looks at either.
void PictureLoaderTest::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");

    // Five one-byte pixels are padded to 8 bytes, so the pixel data is 3 * 8 = 24 bytes. Cutting
    // one byte takes only padding from the last stored row, and the file is still refused. Cutting
    // 24 leaves header and palette alone.
    const QByteArray plain = windowsBitmap(5, 3, 8, Plain, Colours, plainRows(5, 3, 2));
    QTest::newRow("8-bit") << plain << true << QSize(5, 3) << Probes{{0, 0, Green}, {4, 2, Green}};
    QTest::newRow("8-bit one byte short") << cut(plain, 1) << false << QSize() << Probes{};
    QTest::newRow("8-bit without pixels") << cut(plain, 24) << false << QSize() << Probes{};
    // A negative height says that the top row is stored first; the loaded picture still reports 3.
    // The 3 bytes cut in the second row are again padding only.
    const QByteArray topDown = windowsBitmap(5, -3, 8, Plain, Colours, plainRows(5, 3, 3));
    QTest::newRow("8-bit top row first") << topDown << true << QSize(5, 3) << Probes{{2, 1, Blue}};
    QTest::newRow("8-bit top row first, short") << cut(topDown, 3) << false << QSize() << Probes{};
    // The old header has no colour count: its palette always holds 2 to the bits entries.
    const QByteArray core = coreBitmap(5, 3, 8, fullPalette(), plainRows(5, 3, 1));
    QTest::newRow("old header") << core << true << QSize(5, 3) << Probes{{1, 1, Red}};
    QTest::newRow("old header, short") << cut(core, 2) << false << QSize() << Probes{};

    // Each stored row is 40 * 3 = 120 bytes, already a multiple of 4. The headers take 14 + 40 =
    // 54 bytes, which is what the header-only row keeps.
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(qRgb(10, 200, 30));
    const QByteArray trueColour = saved(photo, "BMP");
    QTest::newRow("24-bit") << trueColour << true << QSize(40, 30) << Probes{{39, 29, qRgb(10, 200, 30)}};
    QTest::newRow("24-bit half") << trueColour.left(trueColour.size() / 2) << false << QSize() << Probes{};
    QTest::newRow("24-bit header only") << trueColour.left(54) << false << QSize() << Probes{};

    // Rows are stored from the bottom, so index 1 fills y = 2, index 2 fills y = 1 and index 3
    // fills y = 0. The closing 0 1 is the end-of-bitmap mark.
    const QByteArray runs = runRows(1, 2, 3) + bytes({0, 1});
    QTest::newRow("RLE8") << windowsBitmap(5, 3, 8, Rle8, Colours, runs) << true << QSize(5, 3)
                          << Probes{{0, 2, Red}, {4, 1, Green}, {2, 0, Blue}};
    // The data stops after the last row's line end. Every pixel is accounted for by then, so the
    // missing end mark does not matter.
    QTest::newRow("RLE8 without end mark")
        << windowsBitmap(5, 3, 8, Rle8, Colours, runRows(1, 2, 3)) << true << QSize(5, 3) << Probes{{0, 0, Blue}};
    QTest::newRow("RLE8 ending inside a run")
        << windowsBitmap(5, 3, 8, Rle8, Colours, runRows(1, 2, 3).left(9)) << false << QSize() << Probes{};
    QTest::newRow("RLE8 ending before its last row")
        << windowsBitmap(5, 3, 8, Rle8, Colours, runRows(1, 2, 3).left(8)) << false << QSize() << Probes{};
    // 0 5 announces five literal pixels, here 1 2 3 1 2. The next 0 pads them to an even count,
    // then come the line end 0 0 and the end mark. Its first 5 bytes hold only three of the five
    // announced pixels.
    const QByteArray literal = bytes({0, 5, 1, 2, 3, 1, 2, 0, 0, 0}) + bytes({0, 1});
    QTest::newRow("RLE8 literal pixels") << windowsBitmap(5, 1, 8, Rle8, Colours, literal) << true << QSize(5, 1)
                                         << Probes{{0, 0, Red}, {2, 0, Blue}, {4, 0, Green}};
    QTest::newRow("RLE8 ending inside literal pixels")
        << windowsBitmap(5, 1, 8, Rle8, Colours, literal.left(5)) << false << QSize() << Probes{};
    // Pixels the runs never reach take the palette's first colour, not what memory held.
    QTest::newRow("RLE8 early end of bitmap")
        << windowsBitmap(64, 48, 8, Rle8, fullPalette(), bytes({64, 1, 0, 1})) << true << QSize(64, 48)
        << Probes{{0, 47, Red}, {63, 47, Red}, {0, 46, Black}, {63, 0, Black}, {0, 0, Black}, {31, 20, Black}};
    // The first run paints two blue pixels and ends the line, so x = 2 to 4 of the bottom row (y =
    // 1) are never set. The next run fills the row above it.
    QTest::newRow("RLE8 short line") << windowsBitmap(5, 2, 8, Rle8, fullPalette(), bytes({2, 3, 0, 0, 5, 1, 0, 1}))
                                     << true << QSize(5, 2)
                                     << Probes{{1, 1, Blue}, {2, 1, Black}, {4, 1, Black}, {4, 0, Red}};
    // 0 2 2 1 moves two pixels right and one row up without painting. The run of three then covers
    // x = 2 to 4 at y = 1, and the bottom row stays unpainted.
    QTest::newRow("RLE8 move") << windowsBitmap(5, 3, 8, Rle8, fullPalette(), bytes({0, 2, 2, 1, 3, 1, 0, 1})) << true
                               << QSize(5, 3) << Probes{{0, 2, Black}, {4, 2, Black}, {1, 1, Black},
                                                        {2, 1, Red},   {4, 1, Red},   {0, 0, Black}};
    // In RLE4 the two halves of the byte alternate: 0x12 over five pixels gives red, green, red,
    // green, red, which is why x = 4 is red again.
    QTest::newRow("RLE4 early end of bitmap")
        << windowsBitmap(5, 2, 4, Rle4, fullPalette().mid(0, 16), bytes({5, 0x12, 0, 1})) << true << QSize(5, 2)
        << Probes{{0, 1, Red}, {1, 1, Green}, {4, 1, Red}, {0, 0, Black}};
    // Stored top row first, the runs fill the picture from the top.
    QTest::newRow("RLE8 top row first, runs skipping pixels")
        << windowsBitmap(4, -3, 8, Rle8, fullPalette(), bytes({2, 1, 0, 0, 4, 2, 0, 1})) << true << QSize(4, 3)
        << Probes{{0, 0, Red}, {1, 0, Red}, {2, 0, Black}, {3, 0, Black}, {3, 1, Green}, {0, 2, Black}, {3, 2, Black}};
    QTest::newRow("RLE4 top row first, runs skipping pixels")
        << windowsBitmap(4, -3, 4, Rle4, fullPalette().mid(0, 16), bytes({2, 0x11, 0, 0, 4, 0x22, 0, 1})) << true
        << QSize(4, 3) << Probes{{0, 0, Red}, {2, 0, Black}, {3, 1, Green}, {0, 2, Black}, {3, 2, Black}};
    // The same bytes as in the earlier move, but with the top row stored first the move goes down.
    // The run still lands at y = 1, and the unpainted first row is now y = 0.
    QTest::newRow("RLE8 top row first, move")
        << windowsBitmap(5, -3, 8, Rle8, fullPalette(), bytes({0, 2, 2, 1, 3, 1, 0, 1})) << true << QSize(5, 3)
        << Probes{{0, 0, Black}, {1, 1, Black}, {2, 1, Red}, {4, 1, Red}, {0, 2, Black}};
    // An icon whose entry is no picture, with a bitmap right behind the entry: the
    // icon is what the file is, and the bitmap's skipped pixels never show.
    QTest::newRow("icon entry of no picture, then RLE8 skipping pixels") << iconHolding(QByteArray(24, '\0'))
            + windowsBitmap(4, -3, 8, Rle8, fullPalette(), bytes({2, 1, 0, 0, 4, 2, 0, 1}))
                                                                         << false << QSize() << Probes{};
    // The reader starts the pixels after the palette when the stated offset points before it.
    const QByteArray early = withDataOffset(windowsBitmap(4, 4, 8, Plain, Colours, plainRows(4, 4, 2)), 20);
    QTest::newRow("8-bit data offset inside the header")
        << early << true << QSize(4, 4) << Probes{{0, 0, Green}, {3, 3, Green}};
    // The 54 header bytes and 16 palette bytes put the pixels at 70, and 16 pixel bytes need a
    // file of 86. After the cut there are 82. Counted from the stated offset, 20 + 16 = 36 would
    // look like enough.
    QTest::newRow("8-bit data offset inside the header, short") << cut(early, 4) << false << QSize() << Probes{};
    // Offset 60 lies inside the palette, which spans 54 to 70. Counted from there the pixels would
    // end at 76, within the 85 bytes that are left, although the last one is missing.
    const QByteArray earlyPalette = withDataOffset(windowsBitmap(4, 4, 8, Plain, Colours, plainRows(4, 4, 3)), 60);
    QTest::newRow("8-bit data offset inside the palette, short")
        << cut(earlyPalette, 1) << false << QSize() << Probes{};
    // Without a palette the pixels start at 54 and end at 54 + 4 * 12 = 102. Cutting 8 leaves 94
    // bytes, still more than the 30 + 48 = 78 that the stated offset suggests.
    const QByteArray earlyTrueColour = withDataOffset(windowsBitmap(4, 4, 24, Plain, {}, QByteArray(48, '\x10')), 30);
    QTest::newRow("24-bit data offset inside the header, short")
        << cut(earlyTrueColour, 8) << false << QSize() << Probes{};
    // Read as a signed 32-bit number this offset is -16. It is then one more offset that lies
    // before the end of the palette, and the picture loads like the others.
    QTest::newRow("data offset beyond the range of the field's sign")
        << withDataOffset(plain, 0xFFFFFFF0) << true << QSize(5, 3) << Probes{{2, 1, Green}};
    // At four bytes a pixel this comes to almost 2 to the 64 bytes, beyond a signed 64-bit number.
    // A size check has to refuse it without being misled by overflow.
    QTest::newRow("header of 0x7FFFFFFF square, 32 bits")
        << windowsBitmap(0x7FFFFFFF, 0x7FFFFFFF, 32, Plain, {}, QByteArray(16, '\0')) << false << QSize() << Probes{};
    QTest::newRow("header of 0x7FFFFFFF square, RLE8")
        << windowsBitmap(0x7FFFFFFF, 0x7FFFFFFF, 8, Rle8, Colours, bytes({0, 1})) << false << QSize() << Probes{};
    // No probes here: for the built-in picture only the size and the pixel format are checked.
    const QByteArray flower = flowerFile();
    QTest::newRow("RLE4 built-in flower") << flower << true << QSize(325, 311) << Probes{};
    // Its last line ends, then the end-of-bitmap mark: without the mark it is still whole.
    QTest::newRow("RLE4 flower without end mark") << cut(flower, 2) << true << QSize(325, 311) << Probes{};
    // The last four bytes are the last line end and the end mark. With both gone nothing shows
    // that the last row is finished, so the file counts as cut.
    QTest::newRow("RLE4 flower without its last line end") << cut(flower, 4) << false << QSize() << Probes{};
    QTest::newRow("RLE4 flower half") << flower.left(flower.size() / 2) << false << QSize() << Probes{};
    // Even at one byte a pixel this is 400,000,000 bytes, about 381 MiB, and so above the 256 MiB
    // set in initTestCase().
    QTest::newRow("over the reader's limit")
        << windowsBitmap(20000, 20000, 8, Rle8, Colours, bytes({0, 1})) << false << QSize() << Probes{};
    // One byte a pixel makes only about 34 MiB, which passes the reader's limit. At four bytes it
    // is 144,000,000 bytes against the 134,217,728 of 128 MiB, so the loader's own bound must
    // refuse it.
    QTest::newRow("too large to keep in 32 bits")
        << windowsBitmap(6000, 6000, 8, Rle8, Colours, bytes({0, 1})) << false << QSize() << Probes{};
    // 5792 * 5792 * 4 bytes is the largest square within 128 MiB.
    QTest::newRow("largest square kept") << windowsBitmap(5792, 5792, 8, Rle8, fullPalette(), bytes({0, 1})) << true
                                         << QSize(5792, 5792) << Probes{{5791, 5791, Black}};
    // 5793 * 5793 * 4 is 134,235,396 bytes, just past 134,217,728, while the square one pixel
    // smaller needs 134,189,056.
    QTest::newRow("a pixel wider and higher than what is kept")
        << windowsBitmap(5793, 5793, 8, Rle8, fullPalette(), bytes({0, 1})) << false << QSize() << Probes{};

    QImage clear(8, 6, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    clear.setPixel(1, 1, qRgba(255, 0, 0, 255));
    const QByteArray png = saved(clear, "PNG");
    QTest::newRow("PNG with transparency")
        << png << true << QSize(8, 6) << Probes{{1, 1, Red}, {0, 0, qRgba(0, 0, 0, 0)}};
    // The end chunk of a PNG is 12 bytes long. Two of them are left here, so all pixel data is
    // present and the file is refused all the same.
    QTest::newRow("PNG cut") << cut(png, 10) << false << QSize() << Probes{};
    // A capital first letter marks a chunk as critical, and a decoder that does not know such a
    // chunk must give up on the file. The row shows that the chunk is not silently dropped on the
    // way to the decoder.
    QTest::newRow("PNG with a critical chunk unknown to the decoder")
        << pngWith(pngbytes::chunk("QUUX", "1")) << false << QSize() << Probes{};
    // A PNG chunk may hold at most 0x7FFFFFFF bytes; this one claims 0xFFFFFFFF.
    QTest::newRow("PNG with a chunk longer than any may be")
        << pngWith(QByteArray("\xff\xff\xff\xfftEXt", 8)) << false << QSize() << Probes{};
    QTest::newRow("empty file") << QByteArray() << false << QSize() << Probes{};
    QTest::newRow("text") << QByteArray("[Screensaver.vortisk]\nSpeed= 20\n") << false << QSize() << Probes{};
    QTest::newRow("bitmap mark only") << QByteArray("BM") << false << QSize() << Probes{};
}

// Writes the row's bytes to a file, loads it by path and then checks the image the picture keeps.
// The name ends in .bmp even for the PNG rows, so the contents and not the suffix must decide the
// format.
void PictureLoaderTest::load()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);

    // The file is named after the row, so a row name must not contain a slash.
    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".bmp");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // Done right before the load, so that buffers the decoder allocates are likely to hold the
    // pattern. A decoder that leaves skipped pixels unset then shows 0xAB and not a lucky black.
    dirtyFreeMemory();
    const std::optional<platform::Picture> picture = platform::LoadPicture(path.toStdString());
    QCOMPARE(picture.has_value(), loads);
    if (!loads)
        return;
    QCOMPARE(QSize(picture->width(), picture->height()), size);
    const QImage& image = platform::testing::Access::data(*picture)->image;
    // Kept ready for drawing: 32 bits a pixel, premultiplied where it has transparency.
    QCOMPARE(image.format(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (const Probe& probe : probes) {
        // Compared as #aarrggbb text, so that a failure prints readable colours. pixel() undoes
        // the premultiplication, which lets probes state ordinary colours.
        QCOMPARE(QColor::fromRgba(image.pixel(probe.x, probe.y)).name(QColor::HexArgb),
                 QColor::fromRgba(probe.colour).name(QColor::HexArgb));
    }
}

void PictureLoaderTest::notAFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << "missing.bmp";
    QTest::newRow("folder") << ".";
    QTest::newRow("empty path") << "";
    QTest::newRow("pipe") << "pipe.bmp";
    QTest::newRow("device") << "/dev/zero";
}

// An empty path is passed on as it is, because joining it to the test's folder would turn it into
// the folder itself, which is a row of its own.
void PictureLoaderTest::notAFile()
{
    QFETCH(QString, path);
    const QString full = path.isEmpty() ? path : dir_.filePath(path);
    if (path == QLatin1String("pipe.bmp"))
        QCOMPARE(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    // Nobody writes into the pipe: a loader that waited for data would never return.
    QVERIFY(!platform::LoadPicture(full.toStdString()).has_value());
}

void PictureLoaderTest::readsNoFurtherThanPixelsReach_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<qint64>("reach"); // the furthest byte the pixel data can end at

    // Runs that paint nothing go on for a megabyte after a picture of 10 by 10.
    const QByteArray idle = bytes({0, 2, 0, 0}).repeated(1 << 18);
    // File header, info header and four palette entries of 4 bytes each: the pixel data starts at
    // 70.
    const qint64 start = 14 + 40 + 4 * 4;
    // The longest sensible coding of a row is ten runs of one pixel, 2 bytes each, and a 2-byte
    // line end. Ten such rows and the end mark put the bound at 70 + 220 + 2 = 292.
    QTest::newRow("RLE8 runs that go nowhere")
        << windowsBitmap(10, 10, 8, Rle8, Colours, idle + bytes({0, 1})) << false << start + 10 * (2 * 10 + 2) + 2;
    QTest::newRow("RLE8 whole, then a megabyte of junk")
        << windowsBitmap(10, 10, 8, Rle8, Colours, bytes({10, 1, 0, 0}).repeated(10) + bytes({0, 1}) + idle) << true
        << start + 10 * (2 * 10 + 2) + 2;
    // Ten pixels are padded to 12 bytes a row, so plain pixel data ends at exactly 70 + 120 = 190.
    QTest::newRow("8-bit whole, then a megabyte of junk")
        << windowsBitmap(10, 10, 8, Plain, Colours, plainRows(10, 10, 1) + idle) << true << start + 12 * 10;
}

// Calls the reading step on a device instead of a path, which makes it possible to watch each read
// it performs.
void PictureLoaderTest::readsNoFurtherThanPixelsReach()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    QFETCH(qint64, reach);

    // Remembers the furthest byte anyone read from it.
    class WatchedBuffer : public QBuffer {
    public:
        qint64 furthest = 0;

    protected:
        // The position is still where the read began, so a read of 20 bytes at 70 sets the mark to
        // 90. An error count of -1 is taken as 0. The mark never goes down when the reader seeks
        // back.
        qint64 readData(char* data, qint64 size) override
        {
            const qint64 got = QBuffer::readData(data, size);
            furthest = std::max(furthest, pos() + std::max<qint64>(got, 0));
            return got;
        }
    };
    WatchedBuffer device;
    // The contents have to be set while the buffer is closed; QBuffer ignores setData() on an open
    // one.
    device.setData(file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(platform::readPictureImage(device).has_value(), loads);
    QVERIFY2(device.furthest <= reach, QByteArray::number(device.furthest).constData());
}

void PictureLoaderTest::pngMetadataNeverReachesTheDecoder_data()
{
    using namespace pngbytes;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");

    const Probes plain{{0, 0, Red}, {1, 0, Green}, {0, 1, Blue}, {1, 1, Black}};
    // Each inflates to a megabyte; the decoder would keep every one of them.
    const QByteArray texts = compressedText("zTXt", 1 << 20).repeated(20);
    QTest::newRow("zTXt") << pngWith(texts) << plain;
    QTest::newRow("compressed iTXt") << pngWith(compressedText("iTXt", 1 << 20).repeated(20)) << plain;
    QTest::newRow("tEXt") << pngWith(chunk("tEXt", QByteArray("Comment\0words", 13))) << plain;
    QTest::newRow("zTXt after the pixels") << pngWith({}, texts) << plain;
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // The chunk starts with the profile's name, its ending zero and a zero for the compression
    // method, 7 bytes in all; the compressed profile follows.
    QTest::newRow("iCCP") << pngWith(chunk("iCCP", QByteArray("Adobe\0\0", 7) + deflated(profile))) << plain;
    QTest::newRow("zTXt in a PNG inside an icon") << iconHolding(pngWith(texts)) << plain;
    // The palette and its transparency pass, whatever lies between them.
    const QByteArray palette = header(2, 1, 3) + chunk("PLTE", QByteArray("\xff\0\0\0\xff\0", 6)) + texts
        + chunk("tRNS", QByteArray("\xff\0", 2)) + imageData({QByteArray("\0\1", 2)});
    QTest::newRow("zTXt between palette and transparency")
        << Signature + palette + end() << Probes{{0, 0, Red}, {1, 0, qRgba(0, 0, 0, 0)}};
}

// Checks through the finished picture that no text and no colour profile came through, while the
// pixels are right. pngStreamKeepsOnlyWhatThePictureNeeds() checks the same filtering on the bytes
// themselves.
void PictureLoaderTest::pngMetadataNeverReachesTheDecoder()
{
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);

    const std::optional<platform::Picture> picture = loadWritten(file, QStringLiteral("metadata.png"));
    QVERIFY(picture.has_value());
    const QImage& image = platform::testing::Access::data(*picture)->image;
    QCOMPARE(image.textKeys(), QStringList());
    QVERIFY(image.colorSpace() != QColorSpace(QColorSpace::AdobeRgb));
    for (const Probe& probe : probes) {
        QCOMPARE(QColor::fromRgba(image.pixel(probe.x, probe.y)).name(QColor::HexArgb),
                 QColor::fromRgba(probe.colour).name(QColor::HexArgb));
    }
}

void PictureLoaderTest::pngStreamKeepsOnlyWhatThePictureNeeds_data()
{
    using namespace pngbytes;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("seen"); // what the decoder reads

    const QByteArray head = Signature + header(2, 1, 3);
    const QByteArray palette = chunk("PLTE", QByteArray("\xff\0\0\0\xff\0", 6));
    // Transparency, gamma, primaries and the sRGB mark change how pixels are shown, so these
    // chunks must pass although a lower-case first letter makes them optional.
    const QByteArray shown = chunk("tRNS", QByteArray("\xff\0", 2)) + chunk("gAMA", bigEndian32(45455))
        + chunk("cHRM", QByteArray(32, '\1')) + chunk("sRGB", QByteArray(1, '\0'));
    const QByteArray pixels = imageData({QByteArray("\0\1", 2)});
    const QByteArray left = compressedText("zTXt", 100) + compressedText("iTXt", 100) + chunk("tEXt", "a\0b")
        + chunk("iCCP", "p\0\0") + chunk("eXIf", "MM") + chunk("tIME", QByteArray(7, '\0'))
        + chunk("pHYs", QByteArray(9, '\0')) + chunk("sPLT", "s\0") + chunk("zzzz", {});
    // The dropped chunks stand at every place between the kept ones and even behind the end chunk.
    // The kept ones must come out in their old order with nothing between them.
    QTest::newRow("metadata left out") << head + left + palette + left + shown + left + pixels + left + end() + left
                                       << head + palette + shown + pixels + end();
    QTest::newRow("critical chunks pass, known or not") << head + chunk("QUUX", "1") + left + palette + pixels + end()
                                                        << head + chunk("QUUX", "1") + palette + pixels + end();
    // Three bytes are too few to hold a length and a type, so there is nothing to judge the chunk
    // by, and the decoder gets to see that the file is cut.
    QTest::newRow("a cut chunk header passes as it is")
        << head + left + QByteArray("\0\0\0", 3) << head + QByteArray("\0\0\0", 3);
    // 0x80000000 is one more than the greatest length allowed, so the place of the next chunk is
    // unknown. From here on nothing is filtered, and even metadata behind it passes.
    const QByteArray overlong = QByteArray("\x80\0\0\0zTXt", 8) + QByteArray(20, 'x');
    QTest::newRow("past a length no chunk may have, the rest passes")
        << head + left + overlong + left << head + overlong + left;
    // The whole chunk is 4 + 4 + 3 + 4 = 15 bytes and loses the last two of its checksum. It is
    // dropped as far as it goes, and the stream ends after the header.
    QTest::newRow("a dropped chunk running past the end") << head + chunk("zTXt", "abc").chopped(2) << head;
}

void PictureLoaderTest::pngStreamKeepsOnlyWhatThePictureNeeds()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, seen);

    QBuffer source(&file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(platform::PngDisplayChunks::isPng(source));
    platform::PngDisplayChunks device(source);
    // The size is asked before anything is read, so the filter has to know the filtered length up
    // front and not the length of the source.
    QCOMPARE(device.size(), seen.size());
    QCOMPARE(device.readAll(), seen);
    // Readers look ahead and go back.
    for (const qint64 at : {qint64(0), seen.size() / 2, qint64(9), seen.size() - 1}) {
        QVERIFY(device.seek(at));
        QCOMPARE(device.read(5), seen.mid(at, 5));
    }
}

void PictureLoaderTest::jpegMetadataNeverReachesTheDecoder_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");

    // The decoder keeps every comment and profile segment it meets, 64 KB each.
    QTest::newRow("comments") << jpegWith(segment(0xFE, QByteArray(65000, 'c')).repeated(20)) << QSize(8, 4);
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // The segment opens with a 12-byte name including its zero, followed by the number of this
    // part and the count of parts, both 1. That makes the 14 bytes in front of the profile.
    QTest::newRow("colour profile") << jpegWith(segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile))
                                    << QSize(8, 4);
    // 8 by 4 must come out as 4 by 8, which happens only if the first EXIF segment reaches the
    // decoder. The second segment has the same marker but holds other data.
    QTest::newRow("comments between EXIF segments, the first one turning the picture")
        << jpegWith(segment(0xFE, "words") + segment(0xE1, exifTurned()) + segment(0xFE, "more")
                    + segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray(60000, 'x')))
        << QSize(4, 8);
}

// Red is checked with a margin because JPEG coding is lossy: the stored 255, 0, 0 does not come
// back exactly.
void PictureLoaderTest::jpegMetadataNeverReachesTheDecoder()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);

    const std::optional<platform::Picture> picture = loadWritten(file, QStringLiteral("metadata.jpg"));
    QVERIFY(picture.has_value());
    const QImage& image = platform::testing::Access::data(*picture)->image;
    QCOMPARE(image.size(), size);
    QCOMPARE(image.textKeys(), QStringList());
    QVERIFY(image.colorSpace() != QColorSpace(QColorSpace::AdobeRgb));
    // Red where the picture starts, whichever way it turned.
    QVERIFY(qRed(image.pixel(0, 0)) > 200 && qBlue(image.pixel(0, 0)) < 60);
}

void PictureLoaderTest::jpegStreamKeepsOnlyWhatThePictureNeeds()
{
    const QByteArray start("\xFF\xD8", 2);
    // What a decoder needs to show the picture: the two segments that tell the colour coding, the
    // first EXIF segment with the orientation, the tables and the frame header.
    const QByteArray kept = segment(0xE0, "JFIF") + segment(0xEE, "Adobe") + segment(0xE1, exifTurned())
        + segment(0xDB, "tables") + segment(0xC2, "frame");
    const QByteArray left = segment(0xFE, "comment") + segment(0xE2, "ICC_PROFILE") + segment(0xED, "Photoshop");
    // Built exactly like the kept one. It is dropped only because an EXIF segment came before it.
    const QByteArray secondExif = segment(0xE1, exifTurned());
    // Coded data holds stuffed zeros, restarts and fill bytes, and a comment may follow it.
    const QByteArray scan = segment(0xDA, "scan") + QByteArray("\x12\xFF\x00\x34\xFF\xD0\x56\xFF", 8);
    // Behind the end marker nothing is filtered: bytes that look like a comment pass unchanged.
    // The PNG filter differs here, as it drops metadata after the end chunk.
    const QByteArray end("\xFF\xD9trailing \xFF\xFE\x00\x04", 16);
    const QByteArray file = start + left + kept + left + secondExif + scan + left + scan + end;
    const QByteArray seen = start + kept + scan + scan + end;

    QByteArray bytes = file;
    QBuffer source(&bytes);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(platform::JpegDisplayMarkers::isJpeg(source));
    platform::JpegDisplayMarkers device(source);
    QCOMPARE(device.size(), seen.size());
    QCOMPARE(device.readAll(), seen);
    for (const qint64 at : {qint64(0), seen.size() / 2, qint64(3), seen.size() - 1}) {
        QVERIFY(device.seek(at));
        QCOMPARE(device.read(5), seen.mid(at, 5));
    }
}

void PictureLoaderTest::backgroundReadEndsWhenStopped()
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};
    {
        // A read that would go on for ever unless it looks at its stop.
        platform::PictureLoadThread read("picture.png", [&](const std::string&, const std::atomic<bool>& stop) {
            started = true;
            while (!stop.load())
                std::this_thread::yield();
            sawStop = true;
            return std::optional<platform::Picture>(platform::ResourcePicture("flower.bmp"));
        });
        // Without this wait the object could be destroyed before the function has begun, and
        // sawStop might never be set.
        while (!started.load())
            std::this_thread::yield();
        // While the read still runs it is not done, and taking the picture early gives nothing
        // instead of blocking.
        QVERIFY(!read.done());
        QVERIFY(!read.take().has_value());
    }
    // Checked right after the block, without waiting. It holds only if the destructor raised the
    // stop and did not return before the function had noticed it.
    QVERIFY(sawStop.load());

    platform::PictureLoadThread done("flower", [](const std::string&, const std::atomic<bool>&) {
        return std::optional<platform::Picture>(platform::ResourcePicture("flower.bmp"));
    });
    // take() hands out the picture only once the read is done, so the test polls done() first.
    while (!done.done())
        std::this_thread::yield();
    const std::optional<platform::Picture> picture = done.take();
    QVERIFY(picture.has_value());
    QCOMPARE(picture->width(), 325);
}

void PictureLoaderTest::readThatNeverLooksAtItsStopHoldsNobody()
{
    // A decoder that runs long between two looks at the file.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        platform::PictureLoadThread read("picture.jpg", [release, ended](const std::string&, const std::atomic<bool>&) {
            while (!release->load())
                std::this_thread::yield();
            ended->store(true);
            return std::optional<platform::Picture>(platform::ResourcePicture("flower.bmp"));
        });
    }
    // Its owner is gone while the read still runs; the read then ends on its own.
    QVERIFY(!ended->load());
    release->store(true);
    while (!ended->load())
        std::this_thread::yield();
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included below, after the definition.
QTEST_MAIN(PictureLoaderTest)
#include "tst_picture_loader.moc"
