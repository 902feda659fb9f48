import QtQuick
import QtQuick.Controls
import Velloria

// The window's menu bar: the application menu, Play Control, Window and
// Help. The keyboard equivalents are window shortcuts that fire also on key
// repeat; a text field keeps the keys it types with (Space, the arrows with
// Ctrl for words), since it claims them before any shortcut.
MenuBar {
    id: bar
    objectName: "menuBarShell"

    readonly property alias state: menuState

    background: Rectangle {
        implicitHeight: 28
        color: Theme.colors.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.colors.outlineVariant
        }
    }

    delegate: MenuBarItem {
        id: barItem
        Accessible.name: text
        contentItem: Label {
            text: barItem.text
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: barItem.highlighted ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
        }
        background: Rectangle {
            implicitHeight: 28
            color: barItem.highlighted ? Theme.colors.primaryContainer : "transparent"
        }
    }

    MenuBarState {
        id: menuState
    }

    // Play Control.
    Shortcut {
        objectName: "playPauseShortcut"
        sequence: "Space"
        onActivated: menuState.togglePlayPause()
    }
    Shortcut {
        sequence: "Ctrl+Left"
        onActivated: menuState.previous()
    }
    Shortcut {
        sequence: "Ctrl+Right"
        onActivated: menuState.next()
    }
    Shortcut {
        sequence: "Ctrl+Up"
        onActivated: menuState.volumeUp()
    }
    Shortcut {
        sequence: "Ctrl+Down"
        onActivated: menuState.volumeDown()
    }
    Shortcut {
        sequence: "Ctrl+L"
        onActivated: menuState.likeSong()
    }
    // Window.
    Shortcut {
        sequence: "Ctrl+M"
        onActivated: if (bar.Window.window) bar.Window.window.showMinimized()
    }
    Shortcut {
        sequences: [StandardKey.FullScreen]
        onActivated: bar.toggleFullScreen()
    }

    function toggleFullScreen() {
        const w = bar.Window.window
        if (!w)
            return
        if (w.visibility === Window.FullScreen)
            w.showNormal()
        else
            w.showFullScreen()
    }

    function toggleZoom() {
        const w = bar.Window.window
        if (!w)
            return
        if (w.visibility === Window.Maximized)
            w.showNormal()
        else
            w.showMaximized()
    }

    Menu {
        objectName: "appMenu"
        // Menus do not size themselves to their items here.
        width: 240
        title: "Velloria"
        KeyedMenuItem {
            text: AppTexts.pick("关于 Velloria", "About Velloria")
            onTriggered: menuState.openAbout()
        }
        MenuSeparator {}
        KeyedMenuItem {
            text: AppTexts.pick("退出 Velloria", "Quit Velloria")
            keys: "Ctrl+Q"
            onTriggered: Qt.quit()
        }
    }

    Menu {
        id: playControl
        objectName: "playControlMenu"
        width: 260
        title: AppTexts.pick("播放控制", "Play Control")
        // The submenus' entries in the same look.
        delegate: KeyedMenuItem {}
        KeyedMenuItem {
            objectName: "playPauseItem"
            text: AppTexts.pick("播放/暂停", "Play/Pause")
            keys: "Space"
            onTriggered: menuState.togglePlayPause()
        }
        KeyedMenuItem {
            text: AppTexts.pick("上一首", "Previous")
            keys: "Ctrl+Left"
            onTriggered: menuState.previous()
        }
        KeyedMenuItem {
            text: AppTexts.pick("下一首", "Next")
            keys: "Ctrl+Right"
            onTriggered: menuState.next()
        }
        KeyedMenuItem {
            text: AppTexts.pick("音量加", "Volume Up")
            keys: "Ctrl+Up"
            onTriggered: menuState.volumeUp()
        }
        KeyedMenuItem {
            text: AppTexts.pick("音量减", "Volume Down")
            keys: "Ctrl+Down"
            onTriggered: menuState.volumeDown()
        }
        KeyedMenuItem {
            objectName: "likeSongItem"
            text: AppTexts.pick("喜欢歌曲", "Like Song")
            keys: "Ctrl+L"
            onTriggered: menuState.likeSong()
        }
        Menu {
            id: playModeMenu
            objectName: "playModeMenu"
            width: 200
            title: AppTexts.pick("播放模式", "Play Mode")
            KeyedMenuItem {
                objectName: "playModeItem0"
                text: menuState.playModeLabels[0]
                onTriggered: menuState.choosePlayMode(0)
            }
            KeyedMenuItem {
                objectName: "playModeItem1"
                text: menuState.playModeLabels[1]
                onTriggered: menuState.choosePlayMode(1)
            }
            KeyedMenuItem {
                objectName: "playModeItem2"
                text: menuState.playModeLabels[2]
                onTriggered: menuState.choosePlayMode(2)
            }
        }
        Menu {
            id: keepScreenOnMenu
            objectName: "keepScreenOnMenu"
            width: 160
            title: AppTexts.pick("屏幕常亮", "Keep Screen On")
            KeyedMenuItem {
                objectName: "keepScreenOnAuto"
                text: menuState.keepScreenOnLabels[0]
                onTriggered: menuState.chooseKeepScreenOn(true)
            }
            KeyedMenuItem {
                objectName: "keepScreenOnOff"
                text: menuState.keepScreenOnLabels[1]
                onTriggered: menuState.chooseKeepScreenOn(false)
            }
        }
    }

    Menu {
        objectName: "windowMenu"
        width: 330
        title: AppTexts.pick("窗口", "Window")
        KeyedMenuItem {
            text: AppTexts.pick("最小化", "Minimize")
            keys: "Ctrl+M"
            onTriggered: if (bar.Window.window) bar.Window.window.showMinimized()
        }
        KeyedMenuItem {
            text: AppTexts.pick("缩放", "Zoom")
            onTriggered: bar.toggleZoom()
        }
        MenuSeparator {}
        KeyedMenuItem {
            text: AppTexts.pick("切换全屏", "Toggle Full Screen")
            keys: "F11"
            onTriggered: bar.toggleFullScreen()
        }
        MenuSeparator {}
        // The window's own keys, shown where they can be found.
        KeyedMenuItem {
            objectName: "backItem"
            text: AppTexts.pick("返回", "Back")
            keys: KeyboardShortcuts.backKeys
            enabled: AppRouter.depth > 1
            onTriggered: AppRouter.pop()
        }
        KeyedMenuItem {
            objectName: "nowPlayingItem"
            text: AppTexts.pick("正在播放", "Now Playing")
            keys: KeyboardShortcuts.nowPlayingKeys
            onTriggered: GlobalFlags.nowPlayingOpen = true
        }
    }

    Menu {
        objectName: "helpMenu"
        width: 260
        title: AppTexts.pick("帮助", "Help")
        KeyedMenuItem {
            text: AppTexts.pick("常见问题", "FAQ")
            onTriggered: menuState.openFaq()
        }
        KeyedMenuItem {
            text: AppTexts.pick("官网", "Official Website")
            onTriggered: menuState.openWebsite()
        }
        KeyedMenuItem {
            text: AppTexts.pick("反馈与建议", "Feedback and Suggestions")
            onTriggered: menuState.openFeedback()
        }
    }
}
