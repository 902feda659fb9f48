#pragma once

#include <QObject>
#include <QQmlEngine>

class Router;

// Which now-playing view the window shows. The slide-in panel lays its two
// halves side by side, which a window narrower than tall has no room for:
// there, opening now playing shows the "/now_playing" page instead, and
// closing it leaves the page. A page already on top keeps showing, whatever
// the window's shape becomes.
class NowPlayingPageOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window stands (narrower than tall); written by the shell.
    Q_PROPERTY(bool portrait READ portrait WRITE setPortrait NOTIFY portraitChanged)
    // The page is on top, so the panel stays out of view.
    Q_PROPERTY(bool pageShown READ pageShown NOTIFY pageShownChanged)
public:
    explicit NowPlayingPageOpener(QObject *parent = nullptr);
    // Tests give their own router.
    explicit NowPlayingPageOpener(Router &router, QObject *parent = nullptr);

    bool portrait() const { return m_portrait; }
    void setPortrait(bool portrait);
    bool pageShown() const { return m_pageShown; }

    static const QString pageLocation;

Q_SIGNALS:
    void portraitChanged();
    void pageShownChanged();

private:
    void onNowPlayingOpenChanged();
    void updatePageShown();

    Router &m_router;
    bool m_portrait = false;
    bool m_pageShown = false;
    // The page was pushed for the open flag and is still in the stack.
    bool m_opened = false;
};
