#include <QTest>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QXmlStreamReader>

#include <optional>

// The desktop's copies of the icon must show the program icon's own art, pixel for pixel.
namespace {

const QString iconPath = QStringLiteral(":/vortisk/vortisk.ico");
const QString themeDir = QStringLiteral(THEME_ICONS_DIR);

// The 16-colour images of the program icon: index 1 is 32 by 32, index 2 is 16 by 16.
QImage iconArt(int size)
{
    QImageReader reader(iconPath);
    reader.setDecideFormatFromContent(true);
    if (!reader.jumpToImage(size == 32 ? 1 : 2))
        return {};
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// Fully transparent pixels compare equal whatever colour they carry.
QRgb normalised(QRgb pixel)
{
    return qAlpha(pixel) == 0 ? 0 : pixel;
}

QString firstMismatch(const QImage& actual, const QImage& art)
{
    const int factor = actual.width() / art.width();
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb want = normalised(art.pixel(x / factor, y / factor));
            const QRgb got = normalised(actual.pixel(x, y));
            if (want != got)
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// The SVG's rectangles painted on a grid of its own size, one pixel a unit.
QImage paintSvg(const QString& path, QString* viewBox)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QImage image;
    std::optional<QPainter> painter;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            *viewBox = a.value(QLatin1String("viewBox")).toString();
            const int size = a.value(QLatin1String("width")).toInt();
            image = QImage(size, size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            painter.emplace(&image);
        } else if (xml.name() == QLatin1String("rect") && painter) {
            painter->fillRect(a.value(QLatin1String("x")).toInt(), a.value(QLatin1String("y")).toInt(),
                              a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt(),
                              QColor::fromString(a.value(QLatin1String("fill"))));
        } else {
            return {}; // anything else would draw what this check does not see
        }
    }
    if (xml.hasError())
        return {};
    painter.reset();
    return image;
}

} // namespace

class TestThemeIcons : public QObject {
    Q_OBJECT

private slots:
    void pngShowsTheIconArt_data();
    void pngShowsTheIconArt();
    void svgShowsTheIconArt();
};

void TestThemeIcons::pngShowsTheIconArt_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("artSize");

    // Each size is drawn from the icon image that divides it, so no art pixel is split.
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("32") << 32 << 32;
    QTest::newRow("48") << 48 << 16;
    QTest::newRow("64") << 64 << 32;
    QTest::newRow("128") << 128 << 32;
    QTest::newRow("256") << 256 << 32;
}

void TestThemeIcons::pngShowsTheIconArt()
{
    QFETCH(int, size);
    QFETCH(int, artSize);

    const QString path = QStringLiteral("%1/%2x%2/apps/vortisk.png").arg(themeDir).arg(size);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage png = reader.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(png.size(), QSize(size, size));
    QVERIFY(png.hasAlphaChannel());

    const QImage art = iconArt(artSize);
    QCOMPARE(art.size(), QSize(artSize, artSize));
    const QString mismatch = firstMismatch(png, art);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestThemeIcons::svgShowsTheIconArt()
{
    QString viewBox;
    const QImage svg = paintSvg(themeDir + QStringLiteral("/scalable/apps/vortisk.svg"), &viewBox);
    QCOMPARE(svg.size(), QSize(32, 32));
    QCOMPARE(viewBox, QStringLiteral("0 0 32 32"));

    const QString mismatch = firstMismatch(svg, iconArt(32));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_MAIN(TestThemeIcons)
#include "tst_theme_icons.moc"
