import QtQuick
import QtQuick.Controls
import Velloria

// The header of the now-playing page: the close button at the top left and
// the tabs, across the width or, in landscape, over the right half.
Item {
    id: header
    objectName: "nowPlayingTabView"
    required property TabController tabs
    property bool landscape: ScreenLayoutNotifier.landscape
    // The close button cleared the now-playing flag; `wasOpen` tells
    // whether it was set (a page shown again after the flag went is not).
    signal closed(bool wasOpen)

    implicitHeight: 56

    NowPlayingArrangement {
        id: arrangement
        landscape: header.landscape
        tabCount: header.tabs.length
    }

    PlayerIconButton {
        objectName: "nowPlayingCloseButton"
        x: 8
        y: 4
        glyph: "collapse"
        color: "white"
        Accessible.name: AppTexts.pick("关闭", "Close")
        onClicked: {
            const wasOpen = GlobalFlags.nowPlayingOpen
            GlobalFlags.nowPlayingOpen = false
            header.closed(wasOpen)
        }
    }

    Item {
        x: header.landscape ? header.width / 2 : 0
        width: header.landscape ? header.width / 2 : header.width
        height: parent.height

        Row {
            objectName: "nowPlayingTabBar"
            anchors.centerIn: parent
            spacing: 8

            Repeater {
                model: arrangement.tabTitles
                delegate: AbstractButton {
                    id: tab
                    required property int index
                    required property string modelData
                    objectName: "nowPlayingTab" + index
                    readonly property bool selected: header.tabs.index === index
                    implicitWidth: label.implicitWidth + 32
                    implicitHeight: 40
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.PageTab
                    text: modelData
                    Accessible.name: modelData
                    contentItem: Text {
                        id: label
                        text: tab.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 16
                        font.weight: tab.selected ? Font.Bold : Font.Normal
                        color: tab.selected ? "white" : "#8AFFFFFF"
                    }
                    background: null
                    onClicked: header.tabs.index = index
                }
            }
        }
    }
}
