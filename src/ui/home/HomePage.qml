import QtQuick
import Velloria

// The page of route "/": the home sections under the page toolbar, which
// scrolls with them. Its state runs the start-up after its first frame and
// answers the connection, login and logout events.
RoutePage {
    id: page
    objectName: "homePage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("推荐", "Suggestion")

    HomePageState {
        id: homeState
        objectName: "homePageState"
    }
    HomeShellState { id: shellLook }

    // No colour of its own under the default theme: the shell's picture shows.
    Rectangle {
        anchors.fill: parent
        visible: !shellLook.showBackground
        color: Theme.colors.background
    }

    HomeSectionsView {
        id: sections
        anchors.fill: parent
        refreshable: false
        showSearchEntry: false
        toolbar: Component {
            PageToolBar {
                title: AppTexts.pick("推荐", "Suggestion")
                routePath: page.routePath
            }
        }
    }

    Component.onCompleted: homeState.watchFirstFrame(page)
}
