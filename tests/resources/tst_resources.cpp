/*
 * Checks the built-in pictures, icon and credit text on two levels: as raw bytes and as Qt's image
 * readers see them. Small byte readers take header fields out of a resource at fixed offsets, and
 * a strict decoder turns the flower's run-length stream into palette indices, which are then
 * compared with the image Qt produces. Colours at single points are sorted into coarse shades, so
 * that a test can name what is seen there instead of an exact value. Qt Test runs initTestCase
 * first, which registers the resource collection before a test opens a path in it.
 */
#include <QTest>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <optional>
#include <vector>

namespace {

const QString flowerPath = QStringLiteral(":/vortisk/flower.bmp");
const QString bannerPath = QStringLiteral(":/vortisk/banner.bmp");
const QString iconPath = QStringLiteral(":/vortisk/vortisk.ico");
const QString creditPath = QStringLiteral(":/vortisk/credit.txt");

// A path that cannot be opened gives an empty array, not an error, so the size has to be checked
// before indexing into the result.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Little-endian, as BMP and ICO store their numbers. The cast through quint8 keeps a byte of 0x80
// or more from being sign-extended over the higher bytes. The caller must make sure that at + 3
// lies inside the data.
quint32 u32(const QByteArray& data, int at)
{
    return quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 | quint32(quint8(data[at + 2])) << 16
        | quint32(quint8(data[at + 3])) << 24;
}

// The bytes are joined as int and then narrowed: 0x2C 0x01 gives 0x012C, which is 300.
quint16 u16(const QByteArray& data, int at)
{
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

// Bitmap heights are signed: a negative one means rows stored from the top down and must not turn
// into a huge positive number.
qint32 s32(const QByteArray& data, int at)
{
    return qint32(u32(data, at));
}

// Offsets into BITMAPFILEHEADER + BITMAPINFOHEADER.
constexpr int fileSizeAt = 2;
constexpr int pixelOffsetAt = 10;
// The info header follows 14 bytes of file header. Images inside an icon have no file header, so
// iconImages finds the same fields 14 bytes earlier: the bit count is at 28 here and at 14 there.
constexpr int infoSizeAt = 14;
constexpr int widthAt = 18;
constexpr int heightAt = 22;
constexpr int planesAt = 26;
constexpr int bitCountAt = 28;
constexpr int compressionAt = 30;
constexpr int imageSizeAt = 34;
constexpr int coloursUsedAt = 46;
// 14 bytes of file header plus 40 of info header.
constexpr int paletteAt = 54;

// An entry is blue, green, red and a spare byte, hence the reversed indices. qRgb sets alpha to
// 255, so entries compare directly with opaque pixels. Sixteen entries are read whatever the
// header says, which needs the data to reach byte 116.
QList<QRgb> rawPalette(const QByteArray& bmp)
{
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i) {
        const int at = paletteAt + 4 * i;
        palette << qRgb(quint8(bmp[at + 2]), quint8(bmp[at + 1]), quint8(bmp[at]));
    }
    return palette;
}

// Reads a BI_RLE4 stream the way the format is written down, with no tolerance:
// every row must be exactly width pixels and end in an end-of-line escape, absolute
// runs must hold at least three pixels and keep word alignment, the end-of-bitmap
// escape must close the stream exactly at its last byte. Rows come back top-down.
std::optional<std::vector<std::vector<int>>> decodeRle4Strictly(const QByteArray& stream, int width, int height)
{
    std::vector<std::vector<int>> rows(height);
    int pos = 0;
    // Past the end this gives -1, a value no real byte has, so a stream cut short ends in nullopt
    // instead of a read out of range.
    auto byteAt = [&](int at) { return at < stream.size() ? int(quint8(stream[at])) : -1; };
    // The stream begins with the bottom row; filling from the last index down leaves the top row
    // in rows[0].
    for (int y = height - 1; y >= 0; --y) {
        std::vector<int>& row = rows[y];
        for (;;) {
            const int count = byteAt(pos);
            const int value = byteAt(pos + 1);
            if (count < 0 || value < 0)
                return std::nullopt;
            pos += 2;
            if (count > 0) {
                // A run alternates the two nibbles of its one value byte, high nibble first: 05 3A
                // gives 3, 10, 3, 10, 3.
                for (int i = 0; i < count; ++i)
                    row.push_back(i % 2 == 0 ? value >> 4 : value & 15);
            } else if (value == 0) {
                break;
            } else if (value < 3) {
                return std::nullopt; // end of bitmap too early, or a delta
            } else {
                // Two pixels share a byte, and the bytes are padded to an even number: five pixels
                // take 3 bytes and pos moves on by 4. The check below covers the pixel bytes
                // alone; if the pad byte is missing, the next byteAt gives -1 and the stream is
                // refused.
                const int bytes = (value + 1) / 2;
                if (pos + bytes > stream.size())
                    return std::nullopt;
                for (int i = 0; i < value; ++i) {
                    const int packed = byteAt(pos + i / 2);
                    row.push_back(i % 2 == 0 ? packed >> 4 : packed & 15);
                }
                pos += bytes + bytes % 2;
            }
            // Checked after each run, so a row passes the width by at most one run before the
            // stream is refused.
            if (int(row.size()) > width)
                return std::nullopt;
        }
        if (int(row.size()) != width)
            return std::nullopt;
    }
    // The last row needs its own end-of-line too, so an accepted stream finishes with 00 00 00 01.
    if (pos + 2 != stream.size() || byteAt(pos) != 0 || byteAt(pos + 1) != 1)
        return std::nullopt;
    return rows;
}

// Clear means full transparency whatever colour the pixel carries. Other is the answer when no
// rule fits; no test row expects it.
enum class Shade { Black, Yellow, Brown, Green, Blue, White, Cyan, Grey, Clear, Other };

// The first rule that matches wins, so the order counts. Transparency is tested first because a
// clear pixel that carries black would otherwise pass for Black. Black and White come before Grey
// because equal channels would match that as well: (9, 9, 9) adds up to 27 and is Black, while
// (10, 10, 10) is Grey.
Shade shadeOf(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (qAlpha(pixel) == 0)
        return Shade::Clear;
    if (r + g + b < 30)
        return Shade::Black;
    if (r > 240 && g > 240 && b > 240)
        return Shade::White;
    if (r == g && g == b)
        return Shade::Grey;
    if (r < 40 && g > 200 && b > 200)
        return Shade::Cyan;
    // Green may be the strongest channel here, so this has to come before the Green rule: (140,
    // 180, 50) is Yellow, as 180 is at least 84 and 50 is below 90.
    if (r >= 130 && g >= 0.6 * r && b < 0.5 * g)
        return Shade::Yellow;
    // (120, 70, 20) is Brown: 120 is at least 1.5 * 70 = 105, and 20 is below 0.3 * 120 = 36.
    if (r >= 50 && r >= 1.5 * g && b < 0.3 * r)
        return Shade::Brown;
    if (g > r && g > b)
        return Shade::Green;
    if (b > r && b > g)
        return Shade::Blue;
    return Shade::Other;
}

// Index 0 is read without a jump, so formats that hold a single image need no support for jumping.
// A failed jump or read gives a null image, which callers notice through isNull() or the size.
QImage readImage(const QString& path, int index = 0)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (index > 0 && !reader.jumpToImage(index))
        return {};
    return reader.read();
}

} // namespace

// Lets Shade be used as a test data column. The macro specialises a global Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Shade)

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readsByContent_data();
    void readsByContent();

    void bitmapHeader_data();
    void bitmapHeader();

    void flowerRunsDecodeExactlyAsQtReadsThem();
    void pictureUsesOnlyItsPalette_data();
    void pictureUsesOnlyItsPalette();

    void knownPixels_data();
    void knownPixels();

    void iconDirectory();
    void iconImages_data();
    void iconImages();

    void creditIsOneLineThatFits();
};

void TestResources::initTestCase()
{
    Q_INIT_RESOURCE(resources);
}

void TestResources::readsByContent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    QTest::newRow("flower") << flowerPath << QByteArray("bmp") << QSize(325, 311);
    QTest::newRow("banner") << bannerPath << QByteArray("bmp") << QSize(287, 87);
    QTest::newRow("icon") << iconPath << QByteArray("ico") << QSize(32, 32);
}

// The bytes decide the format, not the file suffix, so a picture of another kind under the same
// name fails here. For the icon, reading without a jump gives the first image, hence 32 by 32.
void TestResources::readsByContent()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void TestResources::bitmapHeader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("compression");

    QTest::newRow("flower, run-length coded") << flowerPath << 325 << 311 << 2;
    QTest::newRow("banner, plain") << bannerPath << 287 << 87 << 0;
}

void TestResources::bitmapHeader()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, compression);

    const QByteArray bmp = contents(path);
    // Headers and palette end at byte 118; the reads at fixed offsets below rely on those bytes
    // being there.
    QVERIFY(bmp.size() > paletteAt + 64);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(u32(bmp, fileSizeAt), quint32(bmp.size()));
    QCOMPARE(u32(bmp, infoSizeAt), 40u);
    QCOMPARE(s32(bmp, widthAt), width);
    QCOMPARE(s32(bmp, heightAt), height); // positive: rows run bottom-up
    QCOMPARE(u16(bmp, planesAt), 1);
    QCOMPARE(u16(bmp, bitCountAt), 4);
    QCOMPARE(u32(bmp, compressionAt), quint32(compression));
    QCOMPARE(u32(bmp, coloursUsedAt), 16u);
    QCOMPARE(u32(bmp, pixelOffsetAt), quint32(paletteAt + 16 * 4));

    const quint32 pixelBytes = quint32(bmp.size()) - u32(bmp, pixelOffsetAt);
    // The format allows zero in this field for an uncompressed bitmap; here the real size is
    // required for both pictures.
    QCOMPARE(u32(bmp, imageSizeAt), pixelBytes);
    if (compression == 0) {
        // Rows are padded to whole 32-bit words: 287 pixels of 4 bits are 1148 bits, so 36 words
        // or 144 bytes, and 87 rows take 12528 bytes.
        const int stride = ((width * 4 + 31) / 32) * 4;
        QCOMPARE(pixelBytes, quint32(stride * height));
    } else {
        // For the flower this is 164 * 311 = 51004 bytes.
        const int plainSize = ((width * 4 + 31) / 32) * 4 * height;
        QVERIFY2(int(pixelBytes) < plainSize, "the run-length coding should pay off on a mostly black picture");
    }
}

void TestResources::flowerRunsDecodeExactlyAsQtReadsThem()
{
    const QByteArray bmp = contents(flowerPath);
    QVERIFY(bmp.size() > paletteAt + 64);
    const int offset = int(u32(bmp, pixelOffsetAt));
    // The stream is cut out by the header's own offset and size. As the decoder insists on ending
    // at the last byte, a wrong size in the header fails here too.
    const auto rows = decodeRle4Strictly(bmp.mid(offset, int(u32(bmp, imageSizeAt))), 325, 311);
    QVERIFY2(rows.has_value(), "the run-length stream breaks the BI_RLE4 rules");

    const QList<QRgb> palette = rawPalette(bmp);
    const QImage image = readImage(flowerPath);
    QCOMPARE(image.size(), QSize(325, 311));
    for (int y = 0; y < 311; ++y) {
        for (int x = 0; x < 325; ++x) {
            // An index is one nibble, 0 to 15, so it stays within the sixteen entries.
            const QRgb expected = palette[(*rows)[y][x]];
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }
}

void TestResources::pictureUsesOnlyItsPalette_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minimumColours");

    // The flower shades its petals and leaves; the banner has sky, swirl and letters.
    QTest::newRow("flower") << flowerPath << 10;
    QTest::newRow("banner") << bannerPath << 12;
}

void TestResources::pictureUsesOnlyItsPalette()
{
    QFETCH(QString, path);
    QFETCH(int, minimumColours);

    const QList<QRgb> palette = rawPalette(contents(path));
    const QImage image = readImage(path);
    QVERIFY(!image.isNull());
    QSet<QRgb> used;
    // Alpha is forced to 255 to match the entries of rawPalette. The lower bound on the count then
    // catches a picture whose shades have collapsed into a few colours, which the palette check
    // alone would let pass.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            used.insert(image.pixel(x, y) | 0xff000000u);
    QVERIFY2(used.size() <= 16, qPrintable(QString::number(used.size())));
    QVERIFY2(used.size() >= minimumColours, qPrintable(QString::number(used.size())));
    for (QRgb colour : used)
        QVERIFY2(palette.contains(colour), qPrintable(QString::number(colour, 16)));
}

// Points count from the top left, so (324, 310) is the last pixel of the 325 by 311 flower.
void TestResources::knownPixels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Shade>("shade");

    QTest::newRow("flower, top-left corner") << flowerPath << QPoint(0, 0) << Shade::Black;
    QTest::newRow("flower, bottom-right corner") << flowerPath << QPoint(324, 310) << Shade::Black;
    QTest::newRow("flower, petal right of the heart") << flowerPath << QPoint(232, 120) << Shade::Yellow;
    QTest::newRow("flower, petal left of the heart") << flowerPath << QPoint(92, 120) << Shade::Yellow;
    QTest::newRow("flower, heart") << flowerPath << QPoint(162, 120) << Shade::Brown;
    QTest::newRow("flower, stem") << flowerPath << QPoint(157, 290) << Shade::Green;
    QTest::newRow("flower, left leaf") << flowerPath << QPoint(113, 205) << Shade::Green;
    QTest::newRow("flower, right leaf") << flowerPath << QPoint(194, 241) << Shade::Green;
    QTest::newRow("banner, sky") << bannerPath << QPoint(140, 5) << Shade::Blue;
    QTest::newRow("banner, eye of the swirl") << bannerPath << QPoint(31, 43) << Shade::White;
    QTest::newRow("banner, stroke of the V") << bannerPath << QPoint(82, 30) << Shade::Yellow;
}

void TestResources::knownPixels()
{
    QFETCH(QString, path);
    QFETCH(QPoint, point);
    QFETCH(Shade, shade);

    const QImage image = readImage(path);
    QVERIFY(!image.isNull());
    QCOMPARE(shadeOf(image.pixel(point)), shade);
}

// An icon file opens with 6 bytes (a zero, type 1 for icons, the number of images) and a 16-byte
// entry for each image, so three images need at least 54 bytes.
void TestResources::iconDirectory()
{
    const QByteArray ico = contents(iconPath);
    QVERIFY(ico.size() >= 6 + 3 * 16);
    QCOMPARE(u16(ico, 0), 0);
    QCOMPARE(u16(ico, 2), 1);
    QCOMPARE(u16(ico, 4), 3);

    QImageReader reader(iconPath);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.imageCount(), 3);
}

// The index is the image's place in the file, used both for its directory entry and for the jump
// in readImage. The client point has no shade column because it is white in each row.
void TestResources::iconImages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QPoint>("titlePoint");
    QTest::addColumn<Shade>("titleShade");
    QTest::addColumn<QPoint>("clientPoint");
    QTest::addColumn<QPoint>("shadowPoint");
    QTest::addColumn<Shade>("shadowShade");

    // On two colours the title strip is black and the shadow a black-and-clear checker.
    QTest::newRow("32x32, 2 colours") << 0 << 32 << 1 << QPoint(20, 6) << Shade::Black << QPoint(12, 20)
                                      << QPoint(28, 28) << Shade::Black;
    QTest::newRow("32x32, 16 colours") << 1 << 32 << 4 << QPoint(20, 6) << Shade::Cyan << QPoint(12, 20)
                                       << QPoint(28, 28) << Shade::Grey;
    QTest::newRow("16x16, 16 colours") << 2 << 16 << 4 << QPoint(8, 3) << Shade::Cyan << QPoint(6, 9) << QPoint(14, 14)
                                       << Shade::Grey;
}

void TestResources::iconImages()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bits);
    QFETCH(QPoint, titlePoint);
    QFETCH(Shade, titleShade);
    QFETCH(QPoint, clientPoint);
    QFETCH(QPoint, shadowPoint);
    QFETCH(Shade, shadowShade);

    const QByteArray ico = contents(iconPath);
    QVERIFY(ico.size() >= 6 + 3 * 16);
    // Index 2 has its entry at byte 38.
    const int entry = 6 + 16 * index;
    const int colours = 1 << bits;
    QCOMPARE(int(quint8(ico[entry])), size);
    QCOMPARE(int(quint8(ico[entry + 1])), size);
    QCOMPARE(int(quint8(ico[entry + 2])), colours);
    QCOMPARE(int(u16(ico, entry + 6)), bits);

    const int length = int(u32(ico, entry + 8));
    const int at = int(u32(ico, entry + 12));
    // Has to hold before the image's own header is read at this offset.
    QVERIFY(at + length <= ico.size());
    const int xorStride = ((size * bits + 31) / 32) * 4;
    const int andStride = ((size + 31) / 32) * 4;
    // Header, palette, colour rows and one-bit mask rows, both kinds padded to 32-bit words. For
    // 32 by 32 in 16 colours: 40 + 64 + (16 + 4) * 32 = 744 bytes.
    QCOMPARE(length, 40 + 4 * colours + (xorStride + andStride) * size);
    QCOMPARE(u32(ico, at), 40u);
    QCOMPARE(s32(ico, at + 4), size);
    QCOMPARE(s32(ico, at + 8), 2 * size); // colour bitmap and mask stacked
    QCOMPARE(int(u16(ico, at + 14)), bits);
    QCOMPARE(u32(ico, at + 16), 0u);

    const QImage image = readImage(iconPath, index);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(size, size));
    // The top corners lie outside the drawing, so they show that the mask reaches the alpha
    // channel.
    QCOMPARE(shadeOf(image.pixel(0, 0)), Shade::Clear);
    QCOMPARE(shadeOf(image.pixel(size - 1, 0)), Shade::Clear);
    QCOMPARE(shadeOf(image.pixel(titlePoint)), titleShade);
    QCOMPARE(shadeOf(image.pixel(clientPoint)), Shade::White);
    QCOMPARE(shadeOf(image.pixel(shadowPoint)), shadowShade);
}

void TestResources::creditIsOneLineThatFits()
{
    const QByteArray raw = contents(creditPath);
    const QString credit = QString::fromUtf8(raw);
    // Also catches a missing file, as contents() then gives no bytes.
    QVERIFY(!credit.isEmpty());
    QVERIFY(!credit.contains(QLatin1Char('\n')));
    QVERIFY(!credit.contains(QLatin1Char('\r')));
    QCOMPARE(credit.trimmed(), credit);

    // The credit box is 3975 twips wide (265 pixels) with a one-pixel border; its font is
    // Times New Roman at 15.75 points, 21 pixels at 96 DPI.
    QFont font(QStringLiteral("Times New Roman"));
    // A size in pixels keeps the screen's DPI out of the measured width.
    font.setPixelSize(21);
    const int width = QFontMetrics(font).horizontalAdvance(credit);
    // The limit is 255 pixels: the border takes one on either side, and 8 more are kept free.
    QVERIFY2(width <= 265 - 2 - 8, qPrintable(QString::number(width)));
}

// Measuring text needs the GUI application object that this macro creates.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
