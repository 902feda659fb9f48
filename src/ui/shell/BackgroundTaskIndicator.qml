import QtQuick
import QtQuick.Controls
import Velloria

// The newest running task that is not a download, with an indeterminate bar;
// a tap opens the task panel when a task is worth listing. Empty (no size)
// while only downloads run.
Item {
    id: indicator
    objectName: "backgroundTaskIndicator"
    readonly property alias tasks: taskModel
    signal openRequested()

    visible: taskModel.indicatorVisible
    implicitHeight: visible ? column.implicitHeight + 12 : 0
    height: implicitHeight

    BackgroundTaskModel { id: taskModel }

    Accessible.role: Accessible.Button
    Accessible.name: taskModel.indicatorText
    Accessible.onPressAction: indicator.open()

    function open() {
        if (taskModel.canOpenPanel)
            indicator.openRequested()
    }

    TapHandler { onTapped: indicator.open() }

    Column {
        id: column
        x: 4
        y: 6
        width: parent.width - 8
        spacing: 4

        Label {
            width: parent.width
            text: taskModel.indicatorText
            textFormat: Text.PlainText
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.colors.secondary.r, Theme.colors.secondary.g,
                           Theme.colors.secondary.b, 0.6)
        }

        ProgressBar {
            width: parent.width
            height: 4
            indeterminate: indicator.visible
            background: Rectangle {
                implicitHeight: 4
                radius: 5
                color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g,
                               Theme.colors.primary.b, 0.2)
            }
        }
    }
}
