#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

// The two flags that tie the list pages, the player bar and the now-playing
// panel together; made on first use, living for the process.
class GlobalFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The slide-in now-playing panel is open.
    Q_PROPERTY(bool nowPlayingOpen READ nowPlayingOpen WRITE setNowPlayingOpen NOTIFY
                   nowPlayingOpenChanged)
    // The action bar of the list that is in multi-select mode, or none; the
    // player bar shows it in place of its controls.
    Q_PROPERTY(QQmlComponent *multiSelectBar READ multiSelectBar WRITE setMultiSelectBar NOTIFY
                   multiSelectBarChanged)
public:
    static GlobalFlags &instance();
    static GlobalFlags *create(QQmlEngine *, QJSEngine *);

    bool nowPlayingOpen() const { return m_nowPlayingOpen; }
    void setNowPlayingOpen(bool open);
    QQmlComponent *multiSelectBar() const { return m_multiSelectBar; }
    void setMultiSelectBar(QQmlComponent *bar);

Q_SIGNALS:
    void nowPlayingOpenChanged();
    void multiSelectBarChanged();

private:
    GlobalFlags() = default;
    bool m_nowPlayingOpen = false;
    QPointer<QQmlComponent> m_multiSelectBar;
};
