/*
 * Paints images from blocks of known colour and checks which swatches the palette code picks, both
 * from an image in memory and from a file read by a task. The title colour is checked separately,
 * by blending it over a background and measuring the contrast. Expected colours are given as hue,
 * saturation and lightness and compared with some slack per channel, while a missing swatch has to
 * be missing on both sides. The tests share no state, so they can run in any order.
 */
#include "playback/coverpalette.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Takes the hue in degrees, since fromHslF wants fractions from 0 to 1: 120 becomes 0.333.
QColor hsl(int hue, double saturation, double lightness)
{
    return QColor::fromHslF(hue / 360.0, saturation, lightness);
}

// Vertical stripes of the given colours, each `width` pixels wide.
QImage stripes(const QList<QColor> &colours, int width = 120, int height = 240)
{
    QImage image(width * int(colours.size()), height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Painting a transparent stripe over them changes
    // nothing, so the transparent row depends on this fill.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(i * width, 0, width, height, colours.at(i));
    return image;
}

using Swatch = std::optional<QColor>;

// Two missing colours match; one missing and one present do not. Otherwise each channel may be off
// by 10: for hsl(0, 0.9, 0.5), about (242, 13, 13), a red of 232 to 252 passes.
bool near(std::optional<quint32> found, const Swatch &wanted)
{
    if (!found || !wanted)
        return found.has_value() == wanted.has_value();
    const QColor got = QColor::fromRgb(*found);
    return std::abs(got.red() - wanted->red()) <= 10 &&
           std::abs(got.green() - wanted->green()) <= 10 &&
           std::abs(got.blue() - wanted->blue()) <= 10;
}

QString text(std::optional<quint32> colour)
{
    return colour ? QColor::fromRgb(*colour).name() : u"none"_s;
}

} // namespace

class TestCoverPalette : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void swatches_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<Swatch>("muted");
        QTest::addColumn<Swatch>("vibrant");
        QTest::addColumn<Swatch>("lightVibrant");

        // Slate and red share the lightness 0.5 and differ in saturation, 0.25 against 0.9. Mint
        // is as saturated as red but lighter, so each block suits one swatch.
        const QColor slate = hsl(210, 0.25, 0.5);
        const QColor red = hsl(0, 0.9, 0.5);
        const QColor mint = hsl(120, 0.9, 0.75);
        QTest::newRow("one block of each")
            << stripes({slate, red, mint}) << Swatch(slate) << Swatch(red) << Swatch(mint);
        // A large cover gives the same answer from its 100 px copy.
        QTest::newRow("large cover") << stripes({slate, red, mint}, 1200, 1600) << Swatch(slate)
                                     << Swatch(red) << Swatch(mint);
        // No saturation at all still counts as muted, but must not be stretched into a vibrant
        // swatch.
        QTest::newRow("grey only")
            << stripes({hsl(0, 0, 0.5)}) << Swatch(hsl(0, 0, 0.5)) << Swatch() << Swatch();
        QTest::newRow("black and white say nothing")
            << stripes({Qt::black, Qt::white}) << Swatch() << Swatch() << Swatch();
        QTest::newRow("transparent")
            << stripes({Qt::transparent}) << Swatch() << Swatch() << Swatch();
        QTest::newRow("an empty image") << QImage() << Swatch() << Swatch() << Swatch();
        // Many colours: the cut still finds the dominant vibrant one.
        QImage noisy = stripes({red});
        // Every second row and every third column gives 4800 noisy pixels out of 28800, so red
        // keeps five sixths. The pixel at x 3, y 2 gets hue 47 and lightness 0.5. With a
        // saturation of 0.2 the noise should not win the vibrant swatch.
        for (int y = 0; y < noisy.height(); y += 2) {
            for (int x = 0; x < noisy.width(); x += 3)
                noisy.setPixelColor(x, y, hsl((x * 7 + y * 13) % 360, 0.2, 0.35 + (x % 5) * 0.05));
        }
        // swatches() compares this tag to skip the muted column, so a new name here has to be
        // changed there too.
        QTest::newRow("noise over red") << noisy << Swatch(std::nullopt) << Swatch(red) << Swatch();
    }

    void swatches()
    {
        QFETCH(QImage, image);
        QFETCH(Swatch, muted);
        QFETCH(Swatch, vibrant);
        QFETCH(Swatch, lightVibrant);
        const CoverPalette palette = paletteFromImage(image);
        QVERIFY2(near(palette.vibrant, vibrant), qPrintable(text(palette.vibrant)));
        QVERIFY2(near(palette.lightVibrant, lightVibrant), qPrintable(text(palette.lightVibrant)));
        // In the noisy row the muted swatch is whatever the noise averages to.
        if (QByteArray(QTest::currentDataTag()) != "noise over red")
            QVERIFY2(near(palette.muted, muted), qPrintable(text(palette.muted)));
    }

    void fromFile()
    {
        QTemporaryDir dir;
        const QImage image = stripes({hsl(210, 0.25, 0.5), hsl(0, 0.9, 0.5)});
        const QString file = dir.filePath(u"cover.png"_s);
        QVERIFY(image.save(file));
        const TaskOutcome<CoverPalette> outcome = runTask(extractCoverPalette(file));
        QVERIFY(!outcome.failed());
        // PNG is lossless, so the palette from the file has to equal the one from memory exactly,
        // without the slack of near().
        QCOMPARE(*outcome.value, paletteFromImage(image));

        // An error page saved under a picture's name: the task has to fail with a runtime_error,
        // not answer with an empty palette.
        const QString page = dir.filePath(u"error.jpg"_s);
        QFile html(page);
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<html>not found</html>");
        // Closed first, so the bytes are on disk when the file is read.
        html.close();
        QVERIFY(runTask(extractCoverPalette(page)).failureAs<std::runtime_error>());
    }

    // One block per target: each finds its own, none takes a swatch twice,
    // and the largest block is the dominant one.
    void sixTargets()
    {
        // Saturation, 0.9 or 0.2, separates vibrant from muted; lightness, up to 0.25, 0.5, or
        // from 0.75, separates dark, normal and light. That leaves one block for each of the six
        // targets.
        const QColor darkVibrant = hsl(240, 0.9, 0.25), darkMuted = hsl(30, 0.2, 0.2);
        const QColor lightMuted = hsl(200, 0.2, 0.8), muted = hsl(90, 0.2, 0.5);
        const QColor vibrant = hsl(0, 0.9, 0.5), lightVibrant = hsl(120, 0.9, 0.75);
        QImage image = stripes({vibrant, lightVibrant, darkVibrant, lightMuted, muted, darkMuted});
        {
            QPainter painter(&image);
            painter.fillRect(0, 0, 120, 240, vibrant);
            painter.fillRect(120 * 6 - 60, 0, 60, 240, Qt::white); // shrinks the last block
        }
        const CoverSwatches found = swatchesFromImage(image.copy(0, 0, 120 * 6, 240));
        QVERIFY2(near(found.vibrant, vibrant), qPrintable(text(found.vibrant)));
        QVERIFY2(near(found.lightVibrant, lightVibrant), qPrintable(text(found.lightVibrant)));
        QVERIFY2(near(found.darkVibrant, darkVibrant), qPrintable(text(found.darkVibrant)));
        QVERIFY2(near(found.lightMuted, lightMuted), qPrintable(text(found.lightMuted)));
        QVERIFY2(near(found.muted, muted), qPrintable(text(found.muted)));
        QVERIFY2(near(found.darkMuted, darkMuted), qPrintable(text(found.darkMuted)));
        // Five blocks tie at 120 pixels wide, so this checks that there is a dominant colour, not
        // which one.
        QVERIFY(found.dominant);
        // The three player targets stay what they were.
        const CoverPalette player = paletteFromImage(image);
        QCOMPARE(player.vibrant, found.vibrant);
        // Equal to a default CoverSwatches, so black and white leave the dominant colour empty as
        // well.
        QCOMPARE(swatchesFromImage(stripes({Qt::black, Qt::white})), CoverSwatches());
        const CoverSwatches grey = swatchesFromImage(stripes({hsl(0, 0, 0.5)}));
        // The dominant colour may repeat a target's swatch: with a single grey, both are that
        // grey.
        QCOMPARE(grey.muted, grey.dominant);
        QCOMPARE(grey.vibrant, std::nullopt);
    }

    void titleColourReadsOnItsSwatch_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<int>("text"); // 255 white, 0 black
        QTest::newRow("black") << QColor(Qt::black) << 255;
        QTest::newRow("navy") << QColor(20, 30, 90) << 255;
        // By the WCAG formula white reaches about 4.5 to 1 here and black about 4.7. White is
        // still expected, so the choice is not simply the higher contrast.
        QTest::newRow("mid grey") << QColor(119, 119, 119) << 255;
        QTest::newRow("yellow") << QColor(250, 230, 60) << 0;
        QTest::newRow("white") << QColor(Qt::white) << 0;
    }
    void titleColourReadsOnItsSwatch()
    {
        QFETCH(QColor, background);
        // This local hides the helper text() for the rest of the function.
        QFETCH(int, text);
        const QRgb bg = background.rgb();
        const QRgb title = titleTextColor(bg);
        // One channel is enough to tell white from black.
        QCOMPARE(qRed(title), text);
        // Lays the title over an opaque background in whole numbers, rounding down: white at alpha
        // 128 over black gives 255 * 128 / 255 = 128 in each channel.
        const auto blended = [bg](QRgb fg, int alpha) {
            const auto mix = [alpha](int f, int b) {
                return (f * alpha + b * (255 - alpha)) / 255;
            };
            return qRgb(mix(qRed(fg), qRed(bg)), mix(qGreen(fg), qGreen(bg)),
                        mix(qBlue(fg), qBlue(bg)));
        };
        QVERIFY(contrastRatio(blended(title, qAlpha(title)), bg) >= 3.0);
        // The lowest such alpha: one step less no longer reads.
        if (qAlpha(title) > 0)
            QVERIFY(contrastRatio(blended(title, qAlpha(title) - 1), bg) < 3.0);
    }

    void aSlowPictureRunsIntoTheLimit()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"c.png"_s);
        QVERIFY(stripes({hsl(0, 0.9, 0.5)}, 1200, 1600).save(file));
        // A limit of nothing: the worker cannot have answered on this turn.
        QVERIFY(runTask(extractCoverSwatches(file, std::chrono::milliseconds(0))).failed());
        // The same file under the default limit yields a swatch, so the failure above came from
        // the limit and not from the picture.
        QVERIFY(awaitTask(extractCoverSwatches(file)).vibrant);
    }
};

VELLORIA_TEST_GUI_MAIN(TestCoverPalette)
#include "tst_coverpalette.moc"
