/*
 * Checks, case by case, the functions that size panels, dialogs and pages and those that choose
 * toolbar entries and update texts. In most checks a slot ending in _data fills a table, and Qt
 * Test runs the slot of the same name once for each row; that slot fetches the columns, calls one
 * free function and compares the result. Empty optionals stand for a size not given or a result
 * that leaves the panel to its default. Apart from the app language, set in listEndText, the slots
 * work on their own local values.
 */
#include "core/localization.h"
#include "testenvironment.h"
#include "ui/components/componentmetrics.h"
#include "ui/components/toolbarmodel.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
using OptionalDouble = std::optional<double>;
}
// Qt Test keeps column values by meta type, so the optionals used as columns are declared here.
// The macro specialises a Qt template and therefore stands outside the unnamed namespace that
// holds the alias.
Q_DECLARE_METATYPE(OptionalDouble)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<LatestVersionInfo>)

// The size rules of the shared panels and frames, and the toolbar's rules.
class TestComponentRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows stream their values in the order of the columns, and Qt Test checks the types, so a
    // number has to be wrapped as OptionalDouble(300).
    void panelSize_data()
    {
        QTest::addColumn<OptionalDouble>("height");
        QTest::addColumn<OptionalDouble>("width");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSizeF>("size");
        const QSizeF portrait(600, 900);
        const QSizeF landscape(1000, 600);
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("portrait default: half high, full width")
            << OptionalDouble() << OptionalDouble() << false << portrait << QSizeF(600, 450);
        QTest::newRow("landscape default: 40 % wide, full height")
            << OptionalDouble() << OptionalDouble() << true << landscape << QSizeF(400, 600);
        // Infinity is not cut to the screen, which would give 900; it counts as a missing height,
        // so 900 / 2 = 450 comes out.
        QTest::newRow("infinite height is the default")
            << OptionalDouble(infinity) << OptionalDouble() << false << portrait
            << QSizeF(600, 450);
        QTest::newRow("fixed height and width in landscape")
            << OptionalDouble(300) << OptionalDouble(360) << true << landscape << QSizeF(360, 300);
        QTest::newRow("a width means nothing in portrait")
            << OptionalDouble(200) << OptionalDouble(360) << false << portrait << QSizeF(600, 200);
        QTest::newRow("never beyond the screen") << OptionalDouble(2000) << OptionalDouble(5000)
                                                 << true << landscape << QSizeF(1000, 600);
        // -5 falls back to the full height of 600 and NaN to 40 % of 1000. NaN fails every ordered
        // comparison, so a check that only rejects width <= 0 would let it through.
        QTest::newRow("a height that is not positive is the default")
            << OptionalDouble(-5) << OptionalDouble(std::nan("")) << true << landscape
            << QSizeF(400, 600);
    }

    void panelSize()
    {
        QFETCH(OptionalDouble, height);
        QFETCH(OptionalDouble, width);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, screen);
        QFETCH(QSizeF, size);
        QCOMPARE(modalPanelSize(height, width, landscape, screen), size);
    }

    void panelCorners()
    {
        // The second argument matters only when the first is false. Braced values with commas need
        // the extra parentheses, or the preprocessor would split them into several macro
        // arguments.
        QCOMPARE(modalPanelCorners(true, true), (PanelCorners{true, true, true, true}));
        QCOMPARE(modalPanelCorners(true, false), (PanelCorners{true, true, true, true}));
        QCOMPARE(modalPanelCorners(false, false), (PanelCorners{true, true, false, false}));
        QCOMPARE(modalPanelCorners(false, true), PanelCorners{});
    }

    void screenOrientation_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("wide") << QSizeF(1000, 600) << true;
        QTest::newRow("tall") << QSizeF(600, 1000) << false;
        // Equal sides are the boundary: landscape needs a width strictly larger than the height.
        QTest::newRow("square is portrait") << QSizeF(800, 800) << false;
    }

    void screenOrientation()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, landscape);
        QCOMPARE(isLandscapeScreen(window), landscape);
    }

    void confirmDialogHeight_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("available");
        QTest::addColumn<OptionalDouble>("height");
        // Half of 500 is 250, yet 300 is expected, while 800 gives exactly its half. Both rows fit
        // half the available height with a lower limit of 300.
        QTest::newRow("landscape, 500 high") << true << 500.0 << OptionalDouble(300);
        QTest::newRow("landscape, 800 high") << true << 800.0 << OptionalDouble(400);
        QTest::newRow("portrait takes the panel's default") << false << 900.0 << OptionalDouble();
    }

    void confirmDialogHeight()
    {
        QFETCH(bool, landscape);
        QFETCH(double, available);
        QFETCH(OptionalDouble, height);
        // The slot shares its name with the function under test; without the leading :: the lookup
        // would stop at the member. The same holds for pageBottomPadding and listEndText below.
        QCOMPARE(::confirmDialogHeight(landscape, available), height);
    }

    void actionSheet_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("keepNaturalHeight");
        QTest::addColumn<double>("natural");
        QTest::addColumn<OptionalDouble>("panelHeight");
        QTest::addColumn<bool>("scrollable");
        // The natural heights fit 48 for each item plus 70: 3 * 48 + 70 = 214 and 12 * 48 + 70 =
        // 646. An inset is added once, so 20 makes 234.
        QTest::newRow("3 items, portrait 900")
            << 3 << 0.0 << 900.0 << false << false << 214.0 << OptionalDouble(214) << false;
        QTest::newRow("3 items with an inset of 20")
            << 3 << 20.0 << 900.0 << false << false << 234.0 << OptionalDouble(234) << false;
        // 646 exceeds 900 / 2 = 450, so the panel takes its default height and the items scroll
        // inside it.
        QTest::newRow("12 items, portrait 900: half the screen, scrolls")
            << 12 << 0.0 << 900.0 << false << false << 646.0 << OptionalDouble() << true;
        // Landscape leaves the height to the panel even though 214 would fit; the flag in the next
        // row brings 214 back.
        QTest::newRow("3 items in landscape: full height")
            << 3 << 0.0 << 600.0 << true << false << 214.0 << OptionalDouble() << false;
        QTest::newRow("3 items in landscape keeping their height")
            << 3 << 0.0 << 600.0 << true << true << 214.0 << OptionalDouble(214) << false;
        // 5 * 48 + 70 = 310 is exactly half of 620. The row pins both limits: at half the screen
        // the sheet no longer asks for its own height, but it does not scroll yet either.
        QTest::newRow("exactly half the screen: default height, no scrolling")
            << 5 << 0.0 << 620.0 << false << false << 310.0 << OptionalDouble() << false;
    }

    void actionSheet()
    {
        QFETCH(int, items);
        QFETCH(double, inset);
        QFETCH(double, screenHeight);
        QFETCH(bool, landscape);
        QFETCH(bool, keepNaturalHeight);
        QFETCH(double, natural);
        QFETCH(OptionalDouble, panelHeight);
        QFETCH(bool, scrollable);
        const ActionSheetMetrics metrics =
            actionSheetMetrics(items, inset, screenHeight, landscape, keepNaturalHeight);
        QCOMPARE(metrics.naturalHeight, natural);
        QCOMPARE(metrics.panelHeight, panelHeight);
        QCOMPARE(metrics.scrollable, scrollable);
    }

    void textInputWidth()
    {
        // The results fit the available width minus 96, held between 0 and 400: 904 is cut to 400,
        // 304 stays, and the negative 50 - 96 becomes 0.
        QCOMPARE(textInputDialogWidth(1000), 400.0);
        QCOMPARE(textInputDialogWidth(400), 304.0);
        QCOMPARE(textInputDialogWidth(50), 0.0);
    }

    void pageBottomPadding_data()
    {
        QTest::addColumn<double>("inset");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("padding");
        QTest::newRow("no inset, no offset") << 0.0 << 0 << 76.0;
        // The offset is added in full, the inset is not: 90 - 10 = 80 is only 4 more than the 76
        // without an inset, where adding 20 would give 96.
        QTest::newRow("inset 20, offset 10") << 20.0 << 10 << 90.0;
        QTest::newRow("no inset, offset 12") << 0.0 << 12 << 88.0;
    }

    void pageBottomPadding()
    {
        QFETCH(double, inset);
        QFETCH(int, offset);
        QFETCH(double, padding);
        QCOMPARE(::pageBottomPadding(inset, offset), padding);
    }

    void listEndText_data()
    {
        QTest::addColumn<std::optional<QString>>("quote");
        QTest::addColumn<std::optional<QString>>("tips");
        QTest::addColumn<QString>("text");
        const std::optional<QString> none;
        QTest::newRow("the quote first")
            << std::optional<QString>(u"Stay hungry"_s) << std::optional<QString>(u"The end"_s)
            << u"Stay hungry"_s;
        QTest::newRow("no quote: the user's text")
            << none << std::optional<QString>(u"The end"_s) << u"The end"_s;
        QTest::newRow("neither") << none << none << u"No more data"_s;
        // Both optionals are set here but hold nothing to read, so testing has_value() alone would
        // show an empty line instead of the fallback.
        QTest::newRow("blank texts count as none")
            << std::optional<QString>(u"  "_s) << std::optional<QString>(QString())
            << u"No more data"_s;
    }

    void listEndText()
    {
        QFETCH(std::optional<QString>, quote);
        QFETCH(std::optional<QString>, tips);
        QFETCH(QString, text);
        // The fallback text is translated, so the language has to be fixed before the call for "No
        // more data" to be the right answer.
        setAppLanguage(u"en"_s);
        QCOMPARE(::listEndText(quote, tips), text);
    }

    void updateAvailable_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<std::optional<LatestVersionInfo>>("latest");
        QTest::addColumn<bool>("available");
        const LatestVersionInfo published{u"1.2.0"_s, 120, {}, {}};
        const std::optional<LatestVersionInfo> some(published);
        QTest::newRow("an older build") << u"110"_s << some << true;
        QTest::newRow("the same build") << u"120"_s << some << false;
        QTest::newRow("a newer build") << u"121"_s << some << false;
        // A build that is not a number must not pass for an old one. Build 0 in the next row gets
        // the same answer, although 0 is less than 120.
        QTest::newRow("a development build that does not parse") << u"dev"_s << some << false;
        QTest::newRow("build 0") << u"0"_s << some << false;
        QTest::newRow("no check yet") << u"110"_s << std::optional<LatestVersionInfo>() << false;
    }

    void updateAvailable()
    {
        QFETCH(QString, build);
        QFETCH(std::optional<LatestVersionInfo>, latest);
        QFETCH(bool, available);
        QCOMPARE(isUpdateAvailable(build, latest), available);
    }

    void toolbarItems_data()
    {
        QTest::addColumn<std::optional<QString>>("route");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("items");
        const auto route = [](const QString &path) { return std::optional<QString>(path); };
        QTest::newRow("a page") << route(u"albums"_s) << false << false
                                << QStringList{u"Settings"_s, u"ThemeSettings"_s, u"Reconnect"_s};
        QTest::newRow("the settings page") << route(u"settings"_s) << false << false
                                           << QStringList{u"ThemeSettings"_s, u"Reconnect"_s};
        // Routes appear with a leading slash, as here, and without one, as above; either form
        // hides the entry of the page it names.
        QTest::newRow("the theme settings page") << route(u"/settings/theme"_s) << false << false
                                                 << QStringList{u"Settings"_s, u"Reconnect"_s};
        QTest::newRow("before the route is read")
            << std::optional<QString>() << false << false
            << QStringList{u"Settings"_s, u"ThemeSettings"_s, u"Reconnect"_s};
        // Being pinned is what keeps Settings in the list on its own page. Update comes just
        // before Reconnect.
        QTest::newRow("a pinned header on the settings page")
            << route(u"settings"_s) << true << true
            << QStringList{u"Settings"_s, u"ThemeSettings"_s, u"Update"_s, u"Reconnect"_s};
        QTest::newRow("an update")
            << route(u"/"_s) << true << false
            << QStringList{u"Settings"_s, u"ThemeSettings"_s, u"Update"_s, u"Reconnect"_s};
    }

    void toolbarItems()
    {
        QFETCH(std::optional<QString>, route);
        QFETCH(bool, update);
        QFETCH(bool, pinned);
        QFETCH(QStringList, items);
        QCOMPARE(appToolbarItems(route, update, pinned), items);
    }

    void updateDialogTexts()
    {
        // The third member holds the Chinese lines and the fourth the English ones; the flag
        // passed to both functions picks the language.
        const LatestVersionInfo latest{u"1.2.0"_s, 120, {u"修复"_s}, {u"Fixes"_s, u"Speed"_s}};
        QCOMPARE(updateDialogTitle(latest, false), u"Latest version is 1.2.0(120)"_s);
        QCOMPARE(updateDialogTitle(latest, true), u"最新版本: 1.2.0(120)"_s);
        QCOMPARE(updateDialogLines(latest, false), (QStringList{u"- Fixes"_s, u"- Speed"_s}));
        QCOMPARE(updateDialogLines(latest, true), QStringList{u"- 修复"_s});
    }
};

// The class is defined in a .cpp file, so its meta-object code, through which Qt Test finds the
// slots, comes from the .moc included below.
VELLORIA_TEST_MAIN(TestComponentRules)
#include "tst_componentrules.moc"
