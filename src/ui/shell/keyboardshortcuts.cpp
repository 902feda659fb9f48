#include "keyboardshortcuts.h"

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
    const QKeySequence pressed(QKeyCombination(modifiers & kChordModifiers, Qt::Key(key)));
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
    modifiers &= kChordModifiers;
    if (modifiers == Qt::AltModifier) {
        if (key == Qt::Key_Left) {
            if (router.canPop())
                router.pop();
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

bool KeyboardShortcuts::handleGlobalKeyEvent(int key, int modifiers)
{
    return ::handleGlobalKeyEvent(key, Qt::KeyboardModifiers(modifiers), Router::instance(),
                                  GlobalFlags::instance());
}
