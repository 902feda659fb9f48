import QtQuick
import QtQuick.Controls
import Velloria

// A desktop-lyric row: its title in a fixed 80 px column and a continuous
// slider beside it. `moved` follows every step, by drag or by key.
Item {
    id: row

    property string title: ""
    property real from: 0
    property real to: 1
    property real value: 0
    signal moved(real value)

    width: parent ? parent.width : 0
    implicitHeight: 48

    Rectangle {
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 16
        height: 1
        color: "#1FFFFFFF"
    }

    Label {
        id: titleLabel
        x: 16
        width: 80
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 15
        color: Theme.colors.onSurface
    }

    Slider {
        objectName: "settingsSlider"
        anchors.left: titleLabel.right
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        from: row.from
        to: row.to
        value: row.value
        focusPolicy: Qt.StrongFocus
        Accessible.name: row.title
        onMoved: row.moved(value)
    }
}
