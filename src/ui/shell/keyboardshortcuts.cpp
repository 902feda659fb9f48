/*
 * Handles the window-wide key chords and supplies the texts that describe them. The free function
 * handleGlobalKeyEvent() decides on a key and returns true when it is used up, false when it
 * should go on to the page; the class wraps it for QML with the app's router and flags. The
 * described chords are written out by hand, apart from the code that acts on them, so a changed
 * chord has to be changed in both places.
 */
#include "keyboardshortcuts.h"

#include "core/localization.h"
#include "router.h"
#include "ui/appstate/globalflags.h"

#include <QKeySequence>

using namespace Qt::StringLiterals;

namespace {
// Only these modifiers count; the keypad flag of the arrows does not.
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isFindKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Sequences are compared whole, so an extra modifier is no match: where Find is Ctrl+F,
    // Ctrl+Shift+F is refused.
    const QKeySequence pressed(QKeyCombination(modifiers & kChordModifiers, Qt::Key(key)));
    // The platform may bind several sequences to Find, and any of them will do.
    for (const QKeySequence &find : QKeySequence::keyBindings(QKeySequence::Find)) {
        if (find == pressed)
            return true;
    }
    return false;
}
} // namespace

bool handleGlobalKeyEvent(int key, Qt::KeyboardModifiers modifiers, Router &router,
                          GlobalFlags &flags)
{
    // Without this mask the exact comparisons below would fail for an arrow key that arrives with
    // the keypad flag.
    modifiers &= kChordModifiers;
    // Alt alone; Alt+Shift+Left does not enter this branch.
    if (modifiers == Qt::AltModifier) {
        if (key == Qt::Key_Left) {
            if (router.canPop())
                router.pop();
            // Used up even when there is no page to go back to, so the page never receives
            // Alt+Left.
            return true;
        }
        if (key == Qt::Key_Space) {
            flags.setNowPlayingOpen(true);
            return true;
        }
        return false;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_P) {
        flags.setNowPlayingOpen(true);
        return true;
    }
    // Alt alone has returned above, so this test keeps out mixtures such as Ctrl+Alt.
    if (!(modifiers & Qt::AltModifier) && isFindKey(key, modifiers)) {
        // Elsewhere the key is left to the page (a list's own search field).
        if (router.location() != u"/"_s)
            return false;
        router.go(u"/search"_s);
        return true;
    }
    return false;
}

KeyboardShortcuts *KeyboardShortcuts::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of the object a singleton factory returns.
    return new KeyboardShortcuts;
}

QString KeyboardShortcuts::backKeys() const
{
    return u"Alt+Left"_s;
}

QString KeyboardShortcuts::nowPlayingKeys() const
{
    return u"Alt+Space, Ctrl+Shift+P"_s;
}

QVariantList shortcutsPageSections(bool chinese)
{
    const auto pick = [chinese](const QString &zh, const QString &en) { return chinese ? zh : en; };
    const auto row = [](const QString &action, const QString &keys,
                        const QString &description = QString()) {
        // Every row has all three keys, with an empty description by default, so a view can read
        // them without a check.
        return QVariantMap{
            {u"action"_s, action}, {u"keys"_s, keys}, {u"description"_s, description}};
    };
    const QString space = pick(u"空格键"_s, u"Space"_s);
    // The menu bar's keys (Space and Ctrl with the arrows and L), then the
    // window's own (Alt with Space and Left), then the home page's Find key.
    const QVariantList app = {
        row(pick(u"播放/暂停"_s, u"Play/Pause"_s), space),
        row(pick(u"上一首"_s, u"Previous"_s), u"Ctrl + ←"_s),
        row(pick(u"下一首"_s, u"Next"_s), u"Ctrl + →"_s),
        row(pick(u"音量加"_s, u"Volume Up"_s), u"Ctrl + ↑"_s),
        row(pick(u"音量减"_s, u"Volume Down"_s), u"Ctrl + ↓"_s),
        row(pick(u"收藏/取消收藏"_s, u"Favorite/Unfavorite"_s), u"Ctrl + L"_s),
        row(pick(u"进入播放页面"_s, u"Enter Playing Page"_s), u"Alt + "_s + space),
        row(pick(u"返回上级页面"_s, u"Back to Previous Page"_s), u"Alt + ←"_s,
            pick(u"请注意：应用内弹出虚拟键盘后，空格键可能不会生效。"_s,
                 u"Note: The space key may not work when the virtual keyboard pops up in the "
                 "app."_s)),
    };
    const QVariantList home = {
        row(pick(u"进入搜索页面"_s, u"Enter Search Page"_s), u"Ctrl + F"_s),
    };
    return {
        QVariantMap{{u"title"_s, pick(u"应用内快捷键"_s, u"App Shortcuts"_s)}, {u"rows"_s, app}},
        QVariantMap{{u"title"_s, pick(u"主页快捷键"_s, u"Home Shortcuts"_s)}, {u"rows"_s, home}},
    };
}

QVariantList KeyboardShortcuts::pageSections() const
{
    return shortcutsPageSections(isChineseLocale());
}

bool KeyboardShortcuts::handleGlobalKeyEvent(int key, int modifiers)
{
    // The leading :: is needed, since the plain name would find this member and not the free
    // function. Modifiers come from QML as an int and are turned back into flags here.
    return ::handleGlobalKeyEvent(key, Qt::KeyboardModifiers(modifiers), Router::instance(),
                                  GlobalFlags::instance());
}
