#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class GlobalFlags;
class Router;

// The window's own keys, as the window's key scope passes them on (a text
// field keeps the keys it types with):
// - Alt+Left goes back a page when there is one;
// - Alt+Space, or the second key Ctrl+Shift+P (many window managers take
//   Alt+Space for their window menu), opens the now-playing panel;
// - the Find key (Ctrl+F) on the home page "/" goes to "/search".
// True when the event was one of these and was handled.
bool handleGlobalKeyEvent(int key, Qt::KeyboardModifiers modifiers, Router &router,
                          GlobalFlags &flags);

// What the shortcuts page lists of the keys the menu bar and the window
// bind, as sections {title, rows: [{action, keys, description}]}.
QVariantList shortcutsPageSections(bool chinese);

// The same for the window's key scope, with the key texts the menus show.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString backKeys READ backKeys CONSTANT)
    Q_PROPERTY(QString nowPlayingKeys READ nowPlayingKeys CONSTANT)
    Q_PROPERTY(QVariantList pageSections READ pageSections CONSTANT)
public:
    static KeyboardShortcuts *create(QQmlEngine *, QJSEngine *);

    QString backKeys() const;
    QString nowPlayingKeys() const;
    QVariantList pageSections() const;

    Q_INVOKABLE bool handleGlobalKeyEvent(int key, int modifiers);

private:
    KeyboardShortcuts() = default;
};
