import QtQuick
import QtQuick.Controls
import QtTest
import Velloria

// The page frames: the toolbar of a page, the settings frame, the list end
// and the empty page.
Item {
    id: scene
    width: 1000
    height: 600

    RoutePage {
        id: settingsPage
        anchors.fill: parent
        routePath: "settings"
        routeLocation: "/settings"

        PageScaffold {
            id: scaffold
            anchors.fill: parent
            title: "Settings"
            actions: [
                ToolButton { objectName: "pageAction"; text: "Sort" }
            ]

            Label { objectName: "pageContent"; text: "content" }
        }
    }

    Component {
        id: untitled
        PageScaffold { anchors.fill: parent }
    }

    Component {
        id: settingsFrame
        SettingsPageScaffold {
            anchors.fill: parent
            title: "Theme"
            SettingsSection {
                title: "Look"
                Label { objectName: "row"; text: "Dark mode"; height: 44 }
            }
        }
    }

    Component {
        id: footer
        ListEndFooter { width: 400 }
    }

    Component {
        id: empty
        EmptyPlaceholder {}
    }

    TestCase {
        name: "Frames"
        when: windowShown

        function test_toolbarOfTheSettingsPage() {
            const bar = findChild(scaffold, "pageToolBar")
            verify(bar.visible)
            compare(bar.height, 52)
            // Read after the first frame: the settings page has no "Settings".
            tryVerify(() => bar.routePath === "settings")
            tryVerify(() => findChild(bar, "toolbarSettings") === null)
            verify(findChild(bar, "toolbarThemeSettings") !== null)
            verify(findChild(bar, "toolbarReconnect") !== null)
            verify(findChild(bar, "toolbarUpdate") === null)
            verify(findChild(bar, "pageAction") !== null)
            // The only page on the router's stack has nothing to go back to.
            compare(findChild(bar, "backButton").visible, AppRouter.depth > 1)
            const content = findChild(scaffold, "scaffoldContentArea")
            compare(content.y, 52)
        }

        function test_aPageWithoutTitleHasNoToolbar() {
            const page = createTemporaryObject(untitled, scene)
            verify(!findChild(page, "pageToolBar").visible)
            compare(findChild(page, "scaffoldContentArea").y, 0)
        }

        function test_settingsFrame() {
            const frame = createTemporaryObject(settingsFrame, scene)
            const list = findChild(frame, "settingsList")
            compare(list.topMargin, 20)
            compare(list.bottomMargin, Metrics.pageBottomPadding)
            compare(Metrics.pageBottomPadding, 76)
            verify(findChild(frame, "row") !== null)
        }

        function test_listEndFooter() {
            const item = createTemporaryObject(footer, scene)
            compare(findChild(item, "listEndText").text,
                    QuoteNotifier.hasQuote ? QuoteNotifier.quote
                                            : AppTexts.pick("到底啦", "No more data"))
            const plain = item.implicitHeight
            item.aboveBar = true
            compare(item.implicitHeight, plain + Metrics.pageBottomPadding)
        }

        function test_emptyPlaceholder() {
            const item = createTemporaryObject(empty, scene)
            verify(item.implicitHeight >= 64 + 8)
        }
    }
}
