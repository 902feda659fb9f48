#pragma once

#include "playback/playertypes.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <functional>

class PlayerManager;

// The state of the slide-in now-playing panel: which pane the left half
// shows, the backdrop picture, the song's local file, and the screen wake
// while the panel is open.
class NowPlayingPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0: the album disc; 1: the suggestion list.
    Q_PROPERTY(int shownPane READ shownPane WRITE setShownPane NOTIFY shownPaneChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    // The song has a downloaded or cached file: the second button deletes it.
    Q_PROPERTY(bool hasLocalFile READ hasLocalFile NOTIFY songChanged)
    // The disc's picture ("" for the application icon) and the backdrop's:
    // the last cover that came, "" for the default background until one did.
    Q_PROPERTY(QString discSource READ discSource NOTIFY songChanged)
    Q_PROPERTY(QString backdropSource READ backdropSource NOTIFY backdropChanged)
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
    QString backdropSource() const { return m_backdrop; }
    QStringList lyricPair() const;
    QColor lyricColor() const;
    int lyricOffset() const;

    Q_INVOKABLE void toggleSuggestions();
    Q_INVOKABLE void close();
    // Look the song up; when it is not in the library the overlay closes
    // with an error toast, else the dialog is asked for with the song.
    Q_INVOKABLE void openDownloadSongDialog(const QString &songId);
    Q_INVOKABLE void openDeleteSongDialog(const QString &songId);

Q_SIGNALS:
    void shownPaneChanged();
    void songChanged();
    void backdropChanged();
    // The song, as queueItemToVariant has a library song's queue item.
    void downloadSongDialogRequested(const QVariantMap &song);
    void deleteSongDialogRequested(const QVariantMap &song);

private:
    void onNowPlayingOpenChanged();
    void setItem(const std::optional<QueueItem> &item);
    QCoro::Task<> openSongDialog(QString songId, bool forDelete);

    PlayerManager &m_manager;
    std::function<void(bool)> m_keepScreenOn;
    std::optional<QueueItem> m_item;
    QString m_backdrop;
    int m_shownPane = 0;
};
