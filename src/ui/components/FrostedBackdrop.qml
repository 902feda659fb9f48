import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind a panel, blurred, in the panel's rounded shape. `source`
// is the item behind (it starts at the window's origin); windowX and windowY
// place this area in it. Blurs a quarter-size copy, which looks like the full
// blur at a fraction of its cost. The software renderer draws none of it.
Item {
    id: frost

    property Item source
    property real windowX: 0
    property real windowY: 0
    property real sigmaX: 27
    property real sigmaY: 29
    property real topRadius: 0
    property real bottomRadius: 0

    readonly property bool drawable: source !== null
                                     && GraphicsInfo.api !== GraphicsInfo.Software
                                     && width > 0 && height > 0
    readonly property real scale: (sigmaX + sigmaY) / 2 > 40 ? 8 : 4
    readonly property real deviation: (sigmaX + sigmaY) / 2 / scale

    Loader {
        anchors.fill: parent
        active: frost.drawable
        sourceComponent: Item {
            ShaderEffectSource {
                id: snapshot
                width: blur.width
                height: blur.height
                visible: false
                sourceItem: frost.source
                sourceRect: Qt.rect(frost.windowX, frost.windowY, frost.width, frost.height)
                textureSize: Qt.size(blur.width, blur.height)
                live: true
                recursive: false
            }

            // Blurred at the small size, then drawn scaled up to the area.
            // Blurred again only when what lies behind changes; other
            // frames draw the kept copy.
            GaussianBlur {
                id: blur
                cached: true
                width: Math.max(1, Math.ceil(frost.width / frost.scale))
                height: Math.max(1, Math.ceil(frost.height / frost.scale))
                visible: false
                source: snapshot
                deviation: frost.deviation
                radius: Math.ceil(frost.deviation * 2)
                samples: 1 + 2 * Math.ceil(frost.deviation * 2)
            }

            Item {
                id: shape
                anchors.fill: parent
                visible: false
                layer.enabled: true

                PanelShape {
                    anchors.fill: parent
                    topRadius: frost.topRadius
                    bottomRadius: frost.bottomRadius
                    color: "white"
                }
            }

            ShaderEffectSource {
                id: blurred
                anchors.fill: parent
                visible: false
                sourceItem: blur
                smooth: true
            }

            OpacityMask {
                anchors.fill: parent
                source: blurred
                maskSource: shape
            }
        }
    }
}
