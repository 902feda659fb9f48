import QtQuick
import Velloria

// The page frame the pages use: a title, the page's toolbar actions, the
// content and, for detail pages, a background colour of their own.
ToolbarScaffold {
    objectName: "pageScaffold"
}
