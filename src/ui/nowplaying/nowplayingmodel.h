#pragma once

#include "core/eventbus.h"
#include "coverimagenotifier.h"
#include "discrotation.h"
#include "playback/playertypes.h"
#include "tabcontroller.h"
#include "ui/lyrics/lyricoffsetadjuster.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <functional>
#include <optional>

class PlayerManager;

// The state of the now-playing page: its backdrop, its two sets of tabs
// (recommend / songs / lyrics, and the two of the large layout), the album
// disc's turning and the lyric panel's offset. The screen stays awake while
// the lyrics tab is shown in the open view.
class NowPlayingModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(CoverImageNotifier *backdropImage READ backdropImage CONSTANT)
    Q_PROPERTY(LyricOffsetAdjuster *offsetAdjuster READ offsetAdjuster CONSTANT)
    Q_PROPERTY(TabController *threeTabController READ threeTabController CONSTANT)
    Q_PROPERTY(TabController *twoTabController READ twoTabController CONSTANT)
    Q_PROPERTY(TabController *tabController READ tabController NOTIFY largeLayoutChanged)
    Q_PROPERTY(DiscRotation *discRotation READ discRotation CONSTANT)
    Q_PROPERTY(bool tabSwipeEnabled READ tabSwipeEnabled NOTIFY tabSwipeEnabledChanged)
    // The page writes the screen layout's large flag on every build.
    Q_PROPERTY(bool largeLayout READ largeLayout WRITE setLargeLayout NOTIFY largeLayoutChanged)
public:
    explicit NowPlayingModel(QObject *parent = nullptr);
    // Tests give their own engine, bus, screen switch and cover decoder.
    NowPlayingModel(PlayerManager &manager, EventBus &bus, std::function<void(bool)> keepScreenOn,
                    CoverImageNotifier *backdrop, QObject *parent = nullptr);
    ~NowPlayingModel() override;

    CoverImageNotifier *backdropImage() const { return m_backdrop; }
    LyricOffsetAdjuster *offsetAdjuster() const { return m_adjuster; }
    TabController *threeTabController() const { return m_threeTabs; }
    TabController *twoTabController() const { return m_twoTabs; }
    TabController *tabController() const { return m_largeLayout ? m_twoTabs : m_threeTabs; }
    DiscRotation *discRotation() const { return m_rotation; }
    bool tabSwipeEnabled() const { return m_tabSwipeEnabled; }
    bool largeLayout() const { return m_largeLayout; }
    void setLargeLayout(bool large);

    // The lyric panel's volume drag: no tab swiping while it lasts.
    Q_INVOKABLE void setTabSwipeFromDrag(bool dragging);

    void classBegin() override {}
    // Installs the backdrop pictures' provider in the view's engine.
    void componentComplete() override;

Q_SIGNALS:
    void tabSwipeEnabledChanged();
    void largeLayoutChanged();
    // The theme settings changed: the disc's style may be another.
    void settingsChanged();

private:
    void keepAwakeForLyricsTab();
    void onAudioInfo(const std::optional<QueueItem> &item);
    void updateRotation();

    PlayerManager &m_manager;
    std::function<void(bool)> m_keepScreenOn;
    CoverImageNotifier *m_backdrop;
    TabController *m_threeTabs;
    TabController *m_twoTabs;
    DiscRotation *m_rotation;
    LyricOffsetAdjuster *m_adjuster;
    Subscription m_settings;
    bool m_tabSwipeEnabled = true;
    bool m_largeLayout = true;
};

// The playing test of the rotation rules: the current output plays; no output does not.
bool currentOutputPlaying(const PlayerManager &manager);
