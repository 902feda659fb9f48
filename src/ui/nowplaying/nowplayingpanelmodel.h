#pragma once

#include "core/eventbus.h"
#include "coverimagenotifier.h"
#include "discrotation.h"
#include "playback/playertypes.h"
#include "ui/lyrics/lyricoffsetadjuster.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>

#include <functional>

class PlayerManager;

// The state of the slide-in now-playing panel: which pane the left half
// shows, the backdrop picture, the song's local file, and the screen wake
// while the panel is open.
class NowPlayingPanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // 0: the album disc; 1: the suggestion list.
    Q_PROPERTY(int shownPane READ shownPane WRITE setShownPane NOTIFY shownPaneChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    // The song has a downloaded or cached file: the second button deletes it.
    Q_PROPERTY(bool hasLocalFile READ hasLocalFile NOTIFY songChanged)
    // The disc's picture ("" for the application icon).
    Q_PROPERTY(QString discSource READ discSource NOTIFY songChanged)
    // The same with rounded corners, for the square card.
    Q_PROPERTY(QString cardSource READ cardSource NOTIFY songChanged)
    // The backdrop: the default background until the first song event.
    Q_PROPERTY(CoverImageNotifier *backdropImage READ backdropImage CONSTANT)
    Q_PROPERTY(LyricOffsetAdjuster *offsetAdjuster READ offsetAdjuster CONSTANT)
    Q_PROPERTY(DiscRotation *discRotation READ discRotation CONSTANT)
    // The album cover style is the square card rather than the record.
    Q_PROPERTY(bool squareCover READ squareCover NOTIFY squareCoverChanged)
    // What the lyric panel is given: [main LRC, translation LRC], the
    // light-vibrant swatch (invalid for none) and the item's offset.
    Q_PROPERTY(QStringList lyricPair READ lyricPair NOTIFY songChanged)
    Q_PROPERTY(QColor lyricColor READ lyricColor NOTIFY songChanged)
    Q_PROPERTY(int lyricOffset READ lyricOffset NOTIFY songChanged)
public:
    explicit NowPlayingPanelModel(QObject *parent = nullptr);
    // Tests give their own engine and screen switch.
    NowPlayingPanelModel(PlayerManager &manager, std::function<void(bool)> keepScreenOn,
                         QObject *parent = nullptr);

    int shownPane() const { return m_shownPane; }
    void setShownPane(int pane);
    bool hasSong() const { return m_item.has_value(); }
    QString songId() const;
    bool hasLocalFile() const;
    QString discSource() const;
    QString cardSource() const;
    CoverImageNotifier *backdropImage() const { return m_backdrop; }
    LyricOffsetAdjuster *offsetAdjuster() const { return m_adjuster; }
    DiscRotation *discRotation() const { return m_rotation; }
    bool squareCover() const { return m_squareCover; }
    QStringList lyricPair() const;
    QColor lyricColor() const;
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
    void songChanged();
    void squareCoverChanged();

private:
    void onNowPlayingOpenChanged();
    void setItem(const std::optional<QueueItem> &item);
    void updateRotation();
    void readCoverStyle();
    QCoro::Task<> openSongDialog(QString songId, bool forDelete);

    PlayerManager &m_manager;
    std::function<void(bool)> m_keepScreenOn;
    std::optional<QueueItem> m_item;
    CoverImageNotifier *m_backdrop;
    LyricOffsetAdjuster *m_adjuster;
    DiscRotation *m_rotation;
    Subscription m_settings;
    bool m_squareCover = false;
    int m_shownPane = 0;
};
