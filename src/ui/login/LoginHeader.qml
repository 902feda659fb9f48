import QtQuick
import QtQuick.Controls
import Velloria

// The login page's header: the app with its name, a status mark that turns
// green on success and red on failure, and the chosen kind (or an empty
// dashed box while none is chosen). A row in portrait, a column in landscape.
Rectangle {
    id: header
    objectName: "loginHeader"

    property ServerLoginPageModel model
    property bool landscape: false
    readonly property var kind: kinds.markOf(model ? model.selectedType : -1)

    color: model ? model.headerColor : "transparent"

    ServerTypeListModel {
        id: kinds
    }

    Grid {
        anchors.centerIn: parent
        columns: header.landscape ? 1 : 3
        columnSpacing: 28
        rowSpacing: 28
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        Column {
            spacing: 6

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 14
                color: "white"

                Label {
                    anchors.centerIn: parent
                    text: "\u266B"
                    color: header.color
                    font.pixelSize: 34
                }
            }

            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Velloria"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
        }

        Rectangle {
            objectName: "loginStatusMark"
            readonly property string mark: header.model ? header.model.statusMark : ""
            width: 12
            height: 12
            radius: 6
            color: mark === "success" ? "#4CAF50" : mark === "fail" ? "#F44336" : "white"
            Accessible.role: Accessible.Indicator
            Accessible.name: mark === "success" ? AppTexts.pick("登录成功", "Login Success")
                           : mark === "fail" ? AppTexts.pick("登录失败", "Login Failed") : ""
        }

        Column {
            spacing: 6

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56

                ServerMark {
                    anchors.centerIn: parent
                    visible: header.kind.title !== undefined
                    size: 56
                    color: header.kind.markColor || "transparent"
                    text: header.kind.markText || ""
                }

                // The empty place of a kind not chosen yet.
                Canvas {
                    id: dashed
                    anchors.fill: parent
                    visible: header.kind.title === undefined
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        ctx.strokeStyle = "white";
                        ctx.lineWidth = 1.5;
                        ctx.setLineDash([4, 3]);
                        const r = 12, w = width - 2, h = height - 2;
                        ctx.beginPath();
                        ctx.roundedRect(1, 1, w, h, r, r);
                        ctx.stroke();
                    }
                }
            }

            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: header.kind.title !== undefined ? header.kind.title
                                                      : AppTexts.pick("音乐服务", "Music Service")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
        }
    }
}
