#pragma once

#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct LibrarySong;
struct SongRow;

// The colours taken from a cover, as ARGB values; a swatch the cover does not
// have stays empty.
struct CoverPalette {
    std::optional<quint32> muted;
    std::optional<quint32> vibrant;
    std::optional<quint32> lightVibrant;
    bool operator==(const CoverPalette &) const = default;
};

// The fields of one queued song as the player sees it.
struct QueueItemData {
    QString id;
    QString title;
    QString artist;   // artist names joined with "/"
    QString artistId; // artist ids joined with "/"
    QString album;
    QString albumId;
    std::optional<QString> coverImage; // the local cover file, drawn at scale 1.0
    std::optional<QUrl> artUri;        // the same file as a URI
    std::optional<CoverPalette> palette;
    int duration = 0; // whole seconds
    QString suffix = QStringLiteral("mp3");
    int year = 1970;
    bool starred = false;
    std::optional<QString> lyrics;
    std::optional<QStringList> parsedLyrics; // [main LRC, translation LRC]
    int lyricOffset = 0;                     // milliseconds added when the line is looked up
    qint64 size = 0;                         // bytes
    QString path;                            // the server's file path
    std::optional<QString> cachedFilePath;
    double albumGain = 0.0; // dB
    double trackGain = 0.0; // dB
    QString coverArtId;
    std::optional<QString> mediaSourceId;
    // Made from a list's narrow row: only the texts, the duration, the size,
    // the star and the download are known. The full record is read before
    // the item plays (PlayQueueManager::completeItems).
    bool partial = false;
};

// One queued song. Copies share their fields until one is changed, so a queue
// of many thousand items is copied, reordered and posted cheaply. Read through
// "->" (never copies); change through edit(), which detaches this copy.
class QueueItem {
public:
    QueueItem();
    explicit QueueItem(QueueItemData data);

    const QueueItemData *operator->() const { return d.constData(); }
    const QueueItemData &data() const { return *d.constData(); }
    QueueItemData &edit() { return *d; }

    // Lyrics, cover id and media source do not take part.
    bool operator==(const QueueItem &other) const;

private:
    struct Shared : QSharedData, QueueItemData {
        Shared() = default;
        explicit Shared(QueueItemData data) : QueueItemData(std::move(data)) {}
    };
    QSharedDataPointer<Shared> d;
};
Q_DECLARE_TYPEINFO(QueueItem, Q_RELOCATABLE_TYPE);

// A queue item of a library song; no database access.
QueueItem queueItemFromSong(const LibrarySong &song);
// A partial queue item of a list row: a long list starts playing from the
// rows it holds, without reading every full record first.
QueueItem queueItemFromRow(const SongRow &row);
