#pragma once

#include "core/eventbus.h"
#include "coverimagenotifier.h"
#include "discrotation.h"
#include "nowplayingsongstate.h"
#include "playback/playertypes.h"
#include "ui/lyrics/lyricoffsetadjuster.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariant>

#include <functional>

class PlayerManager;

// The state of the slide-in now-playing panel: which pane the left half
// shows, the backdrop picture, the song's local file, and the screen wake
// while the panel is open.
class NowPlayingPanelModel : public NowPlayingSongState, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // 0: the album disc; 1: the suggestion list.
    Q_PROPERTY(int shownPane READ shownPane WRITE setShownPane NOTIFY shownPaneChanged)
    // The song has a downloaded or cached file: the second button deletes it.
    Q_PROPERTY(bool hasLocalFile READ hasLocalFile NOTIFY songChanged)
    // The backdrop: the default background until the first song event.
    Q_PROPERTY(CoverImageNotifier *backdropImage READ backdropImage CONSTANT)
    Q_PROPERTY(LyricOffsetAdjuster *offsetAdjuster READ offsetAdjuster CONSTANT)
    Q_PROPERTY(DiscRotation *discRotation READ discRotation CONSTANT)
    // The item's offset, given to the lyric panel with the lyric pair.
    Q_PROPERTY(int lyricOffset READ lyricOffset NOTIFY songChanged)
public:
    explicit NowPlayingPanelModel(QObject *parent = nullptr);
    // Tests give their own engine and screen switch.
    NowPlayingPanelModel(PlayerManager &manager, std::function<void(bool)> keepScreenOn,
                         QObject *parent = nullptr);

    int shownPane() const { return m_shownPane; }
    void setShownPane(int pane);
    bool hasLocalFile() const;
    CoverImageNotifier *backdropImage() const { return m_backdrop; }
    LyricOffsetAdjuster *offsetAdjuster() const { return m_adjuster; }
    DiscRotation *discRotation() const { return m_rotation; }
    int lyricOffset() const;

    Q_INVOKABLE void toggleSuggestions();
    Q_INVOKABLE void close();
    // Look the song up; when it is not in the library the overlay closes
    // with an error toast, else the dialog shows with the song.
    Q_INVOKABLE void openDownloadSongDialog(const QString &songId);
    Q_INVOKABLE void openDeleteSongDialog(const QString &songId);

    void classBegin() override {}
    // Installs the backdrop pictures' provider in the view's engine.
    void componentComplete() override;

Q_SIGNALS:
    void shownPaneChanged();

private:
    void onNowPlayingOpenChanged();
    void setItem(const std::optional<QueueItem> &item);
    void updateRotation();
    QCoro::Task<> openSongDialog(QString songId, bool forDelete);

    PlayerManager &m_manager;
    std::function<void(bool)> m_keepScreenOn;
    CoverImageNotifier *m_backdrop;
    LyricOffsetAdjuster *m_adjuster;
    DiscRotation *m_rotation;
    Subscription m_settings;
    int m_shownPane = 0;
};
