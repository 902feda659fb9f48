#pragma once

#include "data/entities.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class MusicServerApi;

// The song details page: one song's tags, file, statistics and replay gain
// as grouped rows {key, title, value, icon, tappable}, and what its rows and
// toolbar actions do. Without a song (no id, or one the library does not
// hold) the rows show placeholders and their taps do nothing.
class SongInfoModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY songIdChanged)
    // [{title, rows: [...]}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(bool showInfoAction READ showInfoAction NOTIFY changed)
public:
    // The current server, whether it may be asked now, and its kind;
    // replaceable for tests.
    struct ServerAccess {
        std::function<std::shared_ptr<MusicServerApi>()> api;
        std::function<bool()> online;
        std::function<std::optional<MusicServerType>()> type;
    };
    static void setServerAccess(std::optional<ServerAccess> access);

    explicit SongInfoModel(QObject *parent = nullptr);

    QString songId() const { return m_songId.value_or(QString()); }
    // The route's id; only the first counts.
    void setSongId(const QString &id);
    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);
    const std::optional<LibrarySong> &song() const { return m_song; }
    bool hasSong() const { return m_song.has_value(); }
    bool showInfoAction() const;
    QVariantList sections() const;
    // The "Lyrics" row's text: the saved lyrics, else the song's own.
    std::optional<QString> lyricText() const;

    // Reads the song; one without a lyric of its own gets the first one the
    // lyric sources find saved, unless lyrics are saved for it already.
    QCoro::Task<> loadSongInfo();
    // Reads the song from the server, stores it, and loads the page again.
    QCoro::Task<> refreshSongInfo();
    QCoro::Task<> openSongAlbumArtist();
    void openSongAlbum();
    void openSongLyrics();
    void openSongDetailLink();

    Q_INVOKABLE void refresh();
    // A tap on the row of that key; rows without an action ignore it.
    Q_INVOKABLE void tapRow(const QString &key);
    Q_INVOKABLE void openDetailLink() { openSongDetailLink(); }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void songIdChanged();
    void changed();
    // The first load has ended.
    void loaded();

private:
    void showSong(std::optional<LibrarySong> song);

    std::optional<QString> m_songId;
    bool m_idSet = false;
    std::optional<LibrarySong> m_song;
    QPointer<ModalOverlayNotifier> m_overlay;
    bool m_busy = false;
};
