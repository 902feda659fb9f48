import QtQuick
import QtQuick.Controls
import Velloria

// The end of the newest day's log, selectable so that the user can copy it
// into a report. Loaded once, after the first frame; it does not follow the
// file while it grows.
RoutePage {
    id: page
    objectName: "latestLogPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("最新日志", "Latest Log")

    readonly property alias logModel: latestLog

    LatestLogPageState {
        id: latestLog
        overlay: ModalOverlayNotifier
        // After the next frame, when the text has its height.
        onLoaded: Qt.callLater(() => scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height))
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("最新日志", "Latest Log")

        Flickable {
            id: scroller
            objectName: "latestLogScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: logText.implicitHeight + 32 + Metrics.pageBottomPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            TextEdit {
                id: logText
                objectName: "latestLogText"
                x: 16
                y: 16
                width: scroller.width - 32
                text: latestLog.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.pixelSize: 16
                color: Theme.colors.onSurface
                selectionColor: Theme.colors.primary
                selectedTextColor: Theme.colors.onPrimary
                Accessible.role: Accessible.EditableText
                Accessible.name: AppTexts.pick("最新日志", "Latest Log")
            }
        }
    }

    Component.onCompleted: Qt.callLater(latestLog.load)
}
