import QtQuick
import QtQuick.Controls
import Velloria

// A volume icon that unfolds into a 144-px bar. Hovering previews a volume,
// a click or a drag sets it; `chosen` is told the new volume only at the
// release, `active` true while dragging and false at the release. The bar
// folds 3 s after the pointer left it.
Item {
    id: control
    objectName: "volumeControl"
    property real value: 0
    property alias hideDelay: volume.hideDelay
    readonly property alias model: volume
    signal chosen(real volume)
    signal active(bool on)

    implicitWidth: 40
    implicitHeight: 40

    VolumeControlState {
        id: volume
        value: control.value
        onChosen: v => control.chosen(v)
        onActive: on => control.active(on)
    }

    // Unfolding: opacity and width both follow t.
    property real t: volume.open ? 1 : 0
    Behavior on t {
        NumberAnimation { duration: 200 }
    }

    Item {
        id: bar
        objectName: "volumeBar"
        width: 144 * control.t
        height: 40
        opacity: control.t
        visible: control.t > 0
        clip: true

        Rectangle {
            width: 144
            height: 40
            radius: 10
            color: "#1AFFFFFF"
            clip: true

            Rectangle {
                objectName: "volumeFill"
                width: volume.fill
                height: parent.height
                // Rectangular clipping would square the bar's left corners.
                radius: 10
                color: "white"
            }
            Rectangle {
                objectName: "volumePreview"
                width: volume.preview
                height: parent.height
                radius: 10
                color: volume.preview > volume.fill ? "#3DFFFFFF" : "#42000000"
            }
            Text {
                objectName: "volumePercent"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: volume.percentText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#757575"
            }
        }

        MouseArea {
            id: pointer
            objectName: "volumePointer"
            width: 144
            height: 40
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            enabled: volume.open
            Accessible.role: Accessible.Slider
            Accessible.name: AppTexts.pick("音量", "Volume")
            onEntered: {
                volume.pointerEntered()
                volume.hover(mouseX)
            }
            onExited: volume.pointerExited()
            onPositionChanged: mouse => {
                if (pressed)
                    volume.move(mouse.x)
                else
                    volume.hover(mouse.x)
            }
            onPressed: mouse => volume.press(mouse.x)
            onReleased: volume.release()
        }
    }

    AbstractButton {
        id: icon
        objectName: "volumeIcon"
        width: 40
        height: 40
        enabled: !volume.open
        Accessible.role: Accessible.Button
        Accessible.name: AppTexts.pick("音量", "Volume")
        onClicked: volume.openVolumeBar()
        background: Item {}
        contentItem: MenuGlyph {
            name: volume.icon
            size: 22
            color: volume.open ? "#757575" : "#B3FFFFFF"
        }
    }
}
