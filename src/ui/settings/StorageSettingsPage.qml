import QtQuick
import QtQuick.Controls
import Velloria

// How much disk space the app uses, as a donut and three cards, and the
// cleaning of the two caches. In portrait one column scrolls the chart and
// the cards; in landscape the chart holds the left half and the cards scroll
// on the right.
RoutePage {
    id: page
    objectName: "storageSettingsPage"
    Accessible.role: Accessible.Pane
    Accessible.name: AppTexts.pick("存储空间管理", "Storage Management")

    readonly property alias storageModel: storage
    readonly property bool landscape: ScreenLayoutNotifier.landscape

    StorageSettingsPageState {
        id: storage
        overlay: ModalOverlayNotifier
        chartWidth: chart.width
    }

    PageScaffold {
        anchors.fill: parent
        title: AppTexts.pick("存储空间管理", "Storage Management")

        Item {
            id: content
            anchors.fill: parent

            Item {
                id: leftHalf
                visible: page.landscape
                width: content.width / 2
                height: content.height
            }

            StorageChart {
                id: chart
                parent: page.landscape ? leftHalf : list.contentItem
                width: parent.width
                height: implicitHeight
                storage: storage
                chartHeight: storage.chartHeight(
                    page.landscape, width,
                    content.height - Metrics.pageBottomPadding - 50)
            }

            Flickable {
                id: list
                objectName: "storageList"
                x: page.landscape ? content.width / 2 : 0
                width: page.landscape ? content.width / 2 : content.width
                height: content.height
                contentWidth: width
                contentHeight: cards.y + cards.implicitHeight + Metrics.pageBottomPadding
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: cards
                    x: 16
                    y: page.landscape ? 16 : chart.height
                    width: list.width - 32
                    spacing: 16

                    StorageCard {
                        objectName: "audioCard"
                        width: parent.width
                        title: AppTexts.pick("音频文件（缓存）", "Audio Files (Cache)")
                        sizeText: storage.audioSizeText
                        description: AppTexts.pick("不包含已下载的文件，清理后将无法在本地播放",
                            "Does not include downloaded files, cleaning will make them unplayable locally")
                        cleanable: true
                        busy: storage.cleaning
                        onCleanClicked: storage.cleanAudio()
                    }
                    StorageCard {
                        objectName: "metadataCard"
                        width: parent.width
                        title: AppTexts.pick("元数据", "Metadata")
                        sizeText: storage.metadataSizeText
                        description: AppTexts.pick(
                            "元数据是应用使用过程中产生的临时数据，清理后不影响应用正常使用",
                            "Metadata is temporary data generated during the use of the app, cleaning does not affect normal use of the app")
                        cleanable: true
                        busy: storage.cleaning
                        onCleanClicked: storage.cleanMetadata()
                    }
                    StorageCard {
                        objectName: "otherCard"
                        width: parent.width
                        title: AppTexts.pick("其他数据", "Other Data")
                        sizeText: storage.otherSizeText
                        description: AppTexts.pick(
                            "其他数据包括系统运行所需的离线文件、资源等，这部分数据不能清理",
                            "Other data includes offline files, resources, etc. required for system operation, this part of data cannot be cleaned")
                    }
                }
            }
        }
    }
}
