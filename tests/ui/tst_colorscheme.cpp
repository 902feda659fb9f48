/*
 * Checks the colour code from the bottom up: CAM16 values of single colours, the hue, chroma and
 * tone form, the solver that turns such a triple back into RGB, and then palettes, schemes and
 * harmonized colours. Expected values are fixed numbers with a tolerance, or exact six-digit hex
 * strings once a colour has been rounded to 8-bit channels. The tests share no state and need no
 * application object.
 */
#include "ui/theme/colorscheme.h"
#include "ui/theme/hct.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Drops the alpha channel and pads to six digits: 0xFF00003C becomes 00003C, not 3C.
QString hex(QRgb argb)
{
    return QString::number(argb & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper();
}

// The limit itself passes; a NaN fails, because its comparison is false.
bool near(double actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance;
}

// A macro, because QVERIFY2 has to return from the test function itself and #actual puts the
// tested expression into the message. The arguments appear more than once in the expansion, so
// they should have no side effects.
#define VERIFY_NEAR(actual, expected, tolerance)                                                   \
    QVERIFY2(near((actual), (expected), (tolerance)),                                              \
             qPrintable(u"%1 is %2, expected %3"_s.arg(QLatin1String(#actual))                     \
                            .arg(double(actual), 0, 'f', 9)                                        \
                            .arg(double(expected), 0, 'f', 9)))

// Pairs a field of ColorScheme with its name, so one loop can check the fields and still say which
// one is wrong.
struct Role {
    const char *name;
    QColor ColorScheme::*member;
};

// The order is a contract with the lists in schemeRoles_data, which are matched by index: 29
// entries here, 29 colours per row. A role added here needs a colour at the same place in both
// rows.
const Role kRoles[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"inversePrimary", &ColorScheme::inversePrimary},
};
} // namespace

// Expected values are the published test values of the Material colour utilities.
class TestColorScheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cam16_data()
    {
        QTest::addColumn<uint>("argb");
        QTest::addColumn<QList<double>>("expected"); // hue, chroma, J, M, s, Q
        QTest::newRow("red") << 0xFFFF0000u
                             << QList<double>{27.408, 113.357, 46.445, 89.494, 91.889, 105.988};
        QTest::newRow("green") << 0xFF00FF00u
                               << QList<double>{142.139, 108.410, 79.331, 85.587, 78.604, 138.520};
        QTest::newRow("blue") << 0xFF0000FFu
                              << QList<double>{282.788, 87.230, 25.465, 68.867, 93.674, 78.481};
        // White is not quite neutral in this model: it keeps a chroma of 2.869 and therefore a
        // hue.
        QTest::newRow("white") << 0xFFFFFFFFu
                               << QList<double>{209.492, 2.869, 100.0, 2.265, 12.068, 155.521};
        // CAM16 divides by lightness on the way to some of these values, so black must come out as
        // plain zeros; a NaN would fail in near().
        QTest::newRow("black") << 0xFF000000u << QList<double>{0, 0, 0, 0, 0, 0};
    }

    void cam16()
    {
        QFETCH(uint, argb);
        QFETCH(QList<double>, expected);
        const hct::Cam16 cam = hct::cam16FromArgb(argb);
        VERIFY_NEAR(cam.hue, expected[0], 0.001);
        VERIFY_NEAR(cam.chroma, expected[1], 0.001);
        VERIFY_NEAR(cam.j, expected[2], 0.001);
        VERIFY_NEAR(cam.m, expected[3], 0.001);
        VERIFY_NEAR(cam.s, expected[4], 0.001);
        VERIFY_NEAR(cam.q, expected[5], 0.001);
    }

    void cam16Precise()
    {
        // The alpha channel plays no part.
        const hct::Cam16 cam = hct::cam16FromArgb(0x449B3BEE);
        // Ten thousand times tighter than cam16(), so a small slip in a constant shows up here.
        // jstar, astar and bstar are checked in this test alone.
        VERIFY_NEAR(cam.hue, 311.42806918, 1e-7);
        VERIFY_NEAR(cam.j, 39.80957637, 1e-7);
        VERIFY_NEAR(cam.q, 98.12583617, 1e-7);
        VERIFY_NEAR(cam.m, 64.10143151, 1e-7);
        VERIFY_NEAR(cam.s, 80.82434222, 1e-7);
        VERIFY_NEAR(cam.jstar, 52.92721091, 1e-7);
        VERIFY_NEAR(cam.astar, 26.14144025, 1e-7);
        VERIFY_NEAR(cam.bstar, -29.62237625, 1e-7);
    }

    // Hue and chroma are the CAM16 values from the table above; tone is L*, so the pure green has
    // 87.737 and the much darker blue 32.302.
    void hctOfColours()
    {
        const hct::Hct green = hct::Hct::fromArgb(0xFF00FF00);
        VERIFY_NEAR(green.hue, 142.139, 0.005);
        VERIFY_NEAR(green.chroma, 108.410, 0.005);
        VERIFY_NEAR(green.tone, 87.737, 0.005);
        const hct::Hct blue = hct::Hct::fromArgb(0xFF0000FF);
        VERIFY_NEAR(blue.hue, 282.788, 0.005);
        VERIFY_NEAR(blue.chroma, 87.230, 0.005);
        VERIFY_NEAR(blue.tone, 32.302, 0.005);
        // Out of gamut: hue and tone are kept, chroma is what fits.
        const hct::Hct light = hct::Hct::fromArgb(hct::Hct::solve(282.788, 87.230, 90));
        // Blue's hue and chroma are asked for at tone 90, where RGB has no such strong blue.
        // Chroma drops from 87.230 to 19.144, while hue and tone move by about half a degree and
        // 0.035.
        VERIFY_NEAR(light.hue, 282.239, 0.005);
        VERIFY_NEAR(light.chroma, 19.144, 0.005);
        VERIFY_NEAR(light.tone, 90.035, 0.005);
    }

    void lightness()
    {
        // L* to luminance Y on a scale of 0 to 100. For 50 it is ((50 + 16) / 116) cubed times
        // 100, about 18.42; 1 and 8 lie on the straight part near black, where Y is L* / 903.3
        // times 100.
        const QList<std::pair<double, double>> yFromLstar = {
            {1, 0.1107056}, {8, 0.8856451}, {50, 18.4186518}, {90, 76.3033539}, {99, 97.4360239}};
        for (const auto &[lstar, y] : yFromLstar)
            VERIFY_NEAR(hct::yFromLstar(lstar), y, 1e-5);
        const QList<std::pair<double, double>> lstarFromY = {
            {0.1, 0.9032962}, {1, 8.9914424}, {20, 51.8372115}, {50, 76.0692610}, {90, 95.9967686}};
        for (const auto &[y, lstar] : lstarFromY)
            VERIFY_NEAR(hct::lstarFromY(y), lstar, 1e-5);
        VERIFY_NEAR(hct::lstarFromArgb(0xFF89BCE1), 74.011, 1e-4);
        VERIFY_NEAR(hct::lstarFromArgb(0xFF010204), 0.529651, 1e-4);
        // Out-of-range lightness is clamped: -5 gives black and 105 white.
        const QList<std::pair<double, QString>> greys = {
            {0.25, u"010101"_s}, {1, u"040404"_s},  {8, u"181818"_s},
            {25, u"3B3B3B"_s},   {50, u"777777"_s}, {75, u"B9B9B9"_s},
            {99, u"FCFCFC"_s},   {-5, u"000000"_s}, {105, u"FFFFFF"_s}};
        for (const auto &[lstar, grey] : greys)
            QCOMPARE(hex(hct::argbFromLstar(lstar)), grey);
    }

    // Solving a colour's own hue, chroma and tone gives the colour back.
    void roundTrips()
    {
        QList<QRgb> colours = {0xFFFE0315, 0xFF15FE03, 0xFF0315FE, 0xFF000000, 0xFFFFFFFF};
        // Steps of 15 reach both 0 and 255, which makes 18 values per channel and 5832 colours.
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 15)
                for (int b = 0; b < 256; b += 15)
                    colours << qRgb(r, g, b);
        // The fixed seed yields the same 20000 colours on each run, so a failure can be repeated.
        QRandomGenerator random(23);
        for (int i = 0; i < 20000; ++i)
            colours << (0xFF000000u | random.bounded(0x1000000u));
        for (const QRgb colour : colours) {
            const hct::Hct h = hct::Hct::fromArgb(colour);
            const QRgb back = hct::Hct::solve(h.hue, h.chroma, h.tone);
            if (back != colour)
                QFAIL(qPrintable(u"%1 came back as %2"_s.arg(hex(colour), hex(back))));
        }
    }

    // Across the grid the solver keeps hue and tone and gives up chroma only at
    // the edge of the gamut.
    void solverGrid()
    {
        for (int hue = 15; hue < 360; hue += 30) {
            for (int chroma = 0; chroma <= 100; chroma += 10) {
                for (int tone = 20; tone <= 80; tone += 10) {
                    const QRgb argb = hct::Hct::solve(hue, chroma, tone);
                    const hct::Hct got = hct::Hct::fromArgb(argb);
                    const QString where =
                        u"h%1 c%2 t%3 -> %4"_s.arg(hue).arg(chroma).arg(tone).arg(hex(argb));
                    // At chroma 0 the result is a grey, whose hue means nothing.
                    if (chroma > 0)
                        QVERIFY2(near(got.hue, hue, 4.0), qPrintable(where));
                    // The solver may fall short of the chroma asked for but must not exceed it by
                    // 2.5 or more.
                    QVERIFY2(got.chroma < chroma + 2.5, qPrintable(where));
                    // A colour well below its target must have a channel at 0 or 255, that is, lie
                    // on the surface of the RGB cube; otherwise more chroma would have been
                    // possible.
                    if (got.chroma < chroma - 2.5) {
                        const int r = qRed(argb), g = qGreen(argb), b = qBlue(argb);
                        QVERIFY2(r == 0 || r == 255 || g == 0 || g == 255 || b == 0 || b == 255,
                                 qPrintable(where));
                    }
                    QVERIFY2(near(got.tone, tone, 0.5), qPrintable(where));
                }
            }
        }
    }

    void tonalPalette()
    {
        const hct::Hct blue = hct::Hct::fromArgb(0xFF0000FF);
        // Takes blue's own hue and chroma and varies just the tone. Tones 0 and 100 come out as
        // black and white whatever the chroma, since no other colour has that lightness.
        const TonalPalette vivid(blue.hue, blue.chroma);
        const QList<std::pair<int, QString>> tones = {
            {0, u"000000"_s},  {3, u"00003C"_s},  {10, u"00006E"_s}, {20, u"0001AC"_s},
            {30, u"0000EF"_s}, {40, u"343DFF"_s}, {50, u"5A64FF"_s}, {60, u"7C84FF"_s},
            {70, u"9DA3FF"_s}, {80, u"BEC2FF"_s}, {90, u"E0E0FF"_s}, {95, u"F1EFFF"_s},
            {99, u"FFFBFF"_s}, {100, u"FFFFFF"_s}};
        for (const auto &[tone, colour] : tones)
            QCOMPARE(hex(vivid.tone(tone)), colour);
        // The same hue with chroma 16: tone 40 is the greyish 5C5D72 here and 343DFF above.
        const TonalPalette muted(blue.hue, 16);
        const QList<std::pair<int, QString>> mutedTones = {{10, u"191A2C"_s},
                                                           {40, u"5C5D72"_s},
                                                           {60, u"8F8FA6"_s},
                                                           {80, u"C5C4DD"_s},
                                                           {90, u"E1E0F9"_s}};
        for (const auto &[tone, colour] : mutedTones)
            QCOMPARE(hex(muted.tone(tone)), colour);
    }

    void schemeRoles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("expected"); // in the order of kRoles
        QTest::newRow("light") << false
                               << QStringList{u"AB00A2"_s, u"FFFFFF"_s, u"FFD7F3"_s, u"390035"_s,
                                              u"6E5868"_s, u"FFFFFF"_s, u"F8DAEE"_s, u"271624"_s,
                                              u"815343"_s, u"FFFFFF"_s, u"FFDBD0"_s, u"321207"_s,
                                              u"BA1A1A"_s, u"FFFFFF"_s, u"FFDAD6"_s, u"410002"_s,
                                              u"FFFBFF"_s, u"1F1A1D"_s, u"FFFBFF"_s, u"1F1A1D"_s,
                                              u"EEDEE7"_s, u"4E444B"_s, u"80747B"_s, u"D2C2CB"_s,
                                              u"000000"_s, u"000000"_s, u"342F32"_s, u"F8EEF2"_s,
                                              u"FFABEE"_s};
        // The two rows mirror each other in places: inversePrimary here is the light primary
        // AB00A2, and the light inversePrimary is FFABEE, the primary here.
        QTest::newRow("dark") << true
                              << QStringList{u"FFABEE"_s, u"5C0057"_s, u"83007B"_s, u"FFD7F3"_s,
                                             u"DBBED1"_s, u"3E2A39"_s, u"554050"_s, u"F8DAEE"_s,
                                             u"F5B9A5"_s, u"4C2619"_s, u"663C2D"_s, u"FFDBD0"_s,
                                             u"FFB4AB"_s, u"690005"_s, u"93000A"_s, u"FFB4AB"_s,
                                             u"1F1A1D"_s, u"EAE0E4"_s, u"1F1A1D"_s, u"EAE0E4"_s,
                                             u"4E444B"_s, u"D2C2CB"_s, u"9A8D95"_s, u"4E444B"_s,
                                             u"000000"_s, u"000000"_s, u"EAE0E4"_s, u"342F32"_s,
                                             u"AB00A2"_s};
    }

    void schemeRoles()
    {
        QFETCH(bool, dark);
        QFETCH(QStringList, expected);
        const ColorScheme scheme = ColorScheme::fromSeed(0xFFFA2BEC, dark);
        QCOMPARE(scheme.dark, dark);
        // expected is read by the index of kRoles, so a shorter list would be read past its end.
        for (size_t i = 0; i < std::size(kRoles); ++i)
            QVERIFY2(hex((scheme.*kRoles[i].member).rgba()) == expected[qsizetype(i)],
                     qPrintable(u"%1 is %2, expected %3"_s.arg(
                         QLatin1String(kRoles[i].name), hex((scheme.*kRoles[i].member).rgba()),
                         expected[qsizetype(i)])));
    }

    void schemesOfOtherSeeds()
    {
        const ColorScheme light = ColorScheme::fromSeed(0xFF6750A4, false);
        QCOMPARE(QStringList({hex(light.primary.rgba()), hex(light.secondary.rgba()),
                              hex(light.tertiary.rgba()), hex(light.surface.rgba()),
                              hex(light.onSurface.rgba())}),
                 QStringList({u"6750A4"_s, u"625B71"_s, u"7E5260"_s, u"FFFBFF"_s, u"1C1B1E"_s}));
        const ColorScheme dark = ColorScheme::fromSeed(0xFF6750A4, true);
        QCOMPARE(QStringList({hex(dark.primary.rgba()), hex(dark.secondary.rgba()),
                              hex(dark.tertiary.rgba()), hex(dark.surface.rgba()),
                              hex(dark.onSurface.rgba())}),
                 QStringList({u"CFBCFF"_s, u"CBC2DB"_s, u"EFB8C8"_s, u"1C1B1E"_s, u"E6E1E6"_s}));
        // The same values as tones 40 and 80 of the vivid blue palette in tonalPalette(): the
        // light scheme has the darker tone as its primary, the dark one the lighter.
        QCOMPARE(hex(ColorScheme::fromSeed(0xFF0000FF, false).primary.rgba()), u"343DFF"_s);
        QCOMPARE(hex(ColorScheme::fromSeed(0xFF0000FF, true).primary.rgba()), u"BEC2FF"_s);
        // A surface is almost white at tone 99 or almost black at tone 10; the half unit leaves
        // room for 8-bit rounding.
        VERIFY_NEAR(hct::lstarFromArgb(ColorScheme::fromSeed(0xFF0000FF, false).surface.rgba()), 99,
                    0.5);
        VERIFY_NEAR(hct::lstarFromArgb(ColorScheme::fromSeed(0xFF0000FF, true).surface.rgba()), 10,
                    0.5);
    }

    // design is turned toward source by hue. Where the hues lie far apart the turn stops at the
    // limit, so red ends as D85600 for both green and yellow. The direction follows the shorter
    // way round the circle: red toward blue goes the other way, to FB0057.
    void harmonizeTurnsAtMostFifteenDegrees_data()
    {
        QTest::addColumn<uint>("design");
        QTest::addColumn<uint>("source");
        QTest::addColumn<QString>("expected");
        const uint r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF, y = 0xFFFFFF00;
        QTest::newRow("red to blue") << r << b << u"FB0057"_s;
        QTest::newRow("red to green") << r << g << u"D85600"_s;
        QTest::newRow("red to yellow") << r << y << u"D85600"_s;
        QTest::newRow("blue to green") << b << g << u"0047A3"_s;
        QTest::newRow("blue to red") << b << r << u"5700DC"_s;
        QTest::newRow("blue to yellow") << b << y << u"0047A3"_s;
        QTest::newRow("green to blue") << g << b << u"00FC94"_s;
        QTest::newRow("green to red") << g << r << u"B1F000"_s;
        QTest::newRow("green to yellow") << g << y << u"B1F000"_s;
        QTest::newRow("yellow to blue") << y << b << u"EBFFBA"_s;
        QTest::newRow("yellow to green") << y << g << u"EBFFBA"_s;
        QTest::newRow("yellow to red") << y << r << u"FFF6E3"_s;
        QTest::newRow("a colour toward itself") << 0xFF013C6Bu << 0xFF013C6Bu << u"013C6B"_s;
    }

    void harmonizeTurnsAtMostFifteenDegrees()
    {
        QFETCH(uint, design);
        QFETCH(uint, source);
        QFETCH(QString, expected);
        QCOMPARE(hex(harmonize(design, source)), expected);
        const double turned = hct::differenceDegrees(
            hct::Hct::fromArgb(design).hue, hct::Hct::fromArgb(harmonize(design, source)).hue);
        // The extra half degree covers the hue shift from rounding the result to 8-bit channels.
        QVERIFY2(turned <= 15.0 + 0.5, qPrintable(QString::number(turned)));
    }
};

QTEST_APPLESS_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"
