import QtQuick
import QtQuick.Controls
import Velloria

// The about page: the app's icon and name, the installed version (each tap
// counted), the last update check's result with its dialog, feedback and
// the website.
RoutePage {
    id: page
    objectName: "aboutPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("关于", "About")

    AboutPageModel {
        id: about
    }
    // The update dialog reads the record through a toolbar model of its own.
    ToolbarModel {
        id: versions
    }
    Component {
        id: updateDialog
        UpdateDialog {
            toolbar: versions
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("关于", "About")

        Column {
            width: parent.width
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                height: 120
                radius: 28
                color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g,
                               Theme.colors.primary.b, 0.1)

                Image {
                    objectName: "appIcon"
                    anchors.fill: parent
                    source: "qrc:/Velloria/assets/icons/adaptive_icon_foreground.png"
                    sourceSize: Qt.size(240, 240)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Velloria"
                }
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Velloria"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.colors.onBackground
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: AppTexts.pick("连接你的音乐", "Connect your music")
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.colors.onSurfaceVariant
            }
        }

        SettingsSection {
            SettingsRow {
                objectName: "currentVersionRow"
                title: AppTexts.pick("当前版本", "Current Version")
                value: about.versionText
                onClicked: about.tapVersion()
            }
            SettingsRow {
                objectName: "checkUpdateRow"
                title: AppTexts.pick("检查更新", "Check for Updates")
                value: about.updateStatus
                tappable: about.canShowUpdate
                onClicked: {
                    if (about.canShowUpdate)
                        ModalOverlayNotifier.show(updateDialog, {}, {centeredInLandscape: true})
                }
            }
            SettingsRow {
                objectName: "feedbackRow"
                title: AppTexts.pick("反馈与建议", "Feedback and Suggestions")
                navigation: true
                onClicked: about.openFeedback()
            }
            SettingsRow {
                objectName: "websiteRow"
                title: AppTexts.pick("官网", "Official Website")
                navigation: true
                lastRow: true
                onClicked: about.openWebsite()
            }
        }
    }
}
