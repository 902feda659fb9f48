import QtQuick
import QtQuick.Controls
import Velloria

// The line under the end of a list: the quote of the day, else the user's
// own text, else "到底啦" / "No more data", between two short rules. With
// aboveBar the list's end stays clear of the player bar.
Item {
    id: footer
    objectName: "listEndFooter"

    property bool aboveBar: false
    readonly property string text: Metrics.listEndText(QuoteNotifier.hasQuote, QuoteNotifier.quote)
    readonly property color tint: Theme.colors.outline

    width: parent ? parent.width : implicitWidth
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 32 + (aboveBar ? Metrics.pageBottomPadding : 0)

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        spacing: 10

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 1
            color: footer.tint
        }

        Label {
            objectName: "listEndText"
            width: Math.min(implicitWidth, footer.width - 140)
            text: footer.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: footer.tint
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 1
            color: footer.tint
        }
    }
}
