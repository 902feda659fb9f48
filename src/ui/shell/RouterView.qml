import QtQuick
import QtQuick.Controls
import Velloria

// The shell navigator: shows the router's stack, page for page. Pages open
// without a transition; only the router's default page ("/now_playing")
// slides.
StackView {
    id: navigator
    objectName: "shellNavigator"

    // Keeps the first `kept` pages and shows `pages` above them. Only pages
    // that were shown are addressed, so none is loaded just to be dropped.
    function show(kept, pages, animated) {
        if (pages.length === 0) {
            navigator.pop(navigator.get(kept - 1),
                          animated ? StackView.PopTransition : StackView.Immediate)
            return
        }
        let first = 0
        if (kept < navigator.depth) {
            navigator.replace(navigator.get(kept), pages[0].url, pages[0].properties,
                              animated ? StackView.ReplaceTransition : StackView.Immediate)
            first = 1
        }
        for (let i = first; i < pages.length; ++i)
            navigator.push(pages[i].url, pages[i].properties,
                           animated && i === pages.length - 1 ? StackView.PushTransition
                                                              : StackView.Immediate)
    }

    Connections {
        target: AppRouter
        function onStackChanged(kept, pages, animated) {
            navigator.show(kept, pages, animated)
        }
        function onPageUpdated(index, page) {
            const item = navigator.get(index)
            for (const key in page.properties)
                item[key] = page.properties[key]
        }
    }

    Component.onCompleted: show(0, AppRouter.attachView(), false)
}
