import QtQuick
import Velloria

// The login laid over the whole window while login is required. Each time it
// is required a new page starts with a new controller; the page goes away
// when "Enter Home Page" clears the flag.
Item {
    id: overlay
    objectName: "loginOverlay"
    visible: loader.active

    Loader {
        id: loader
        anchors.fill: parent
        active: OnboardingNotifier.showOnboarding
        focus: true
        sourceComponent: ServerLoginPage {}
    }
}
