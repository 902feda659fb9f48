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

// The fields of a queued song that a list's narrow row does not know: what
// the full record adds and what the player finds later (cover, palette).
struct QueueItemDetails {
    QString artistId; // artist ids joined with "/"
    QString albumId;
    QString coverArtId;
    QString path;                      // the server's file path
    std::optional<QString> coverImage; // the local cover file, drawn at scale 1.0
    std::optional<QUrl> artUri;        // the same file as a URI
    std::optional<CoverPalette> palette;
    std::optional<QString> lyrics;
    std::optional<QStringList> parsedLyrics; // [main LRC, translation LRC]
    int lyricOffset = 0;                     // milliseconds added when the line is looked up
    std::optional<QString> cachedFilePath;
    double albumGain = 0.0; // dB
    double trackGain = 0.0; // dB
    std::optional<QString> mediaSourceId;
    bool operator==(const QueueItemDetails &) const = default;
};

// The fields of one queued song as the player sees it. The details sit in a
// block of their own, shared between copies and made only once one of them
// is set: a tap on the whole library queues one item per song, and an item
// of a list row is then a third of the size of a full one.
struct QueueItemData {
    QString id;
    QString title;
    QString artist; // artist names joined with "/"
    QString album;
    QString suffix = QStringLiteral("mp3");
    qint64 size = 0; // bytes

    // Without a block, every detail has its default.
    const QueueItemDetails &details() const;
    // Makes the block (or detaches it) for a change.
    QueueItemDetails &details();
    // Keeps no block for details that are all defaults.
    void setDetails(QueueItemDetails details);

private:
    struct SharedDetails : QSharedData, QueueItemDetails {
        SharedDetails() = default;
        explicit SharedDetails(QueueItemDetails details) : QueueItemDetails(std::move(details)) {}
    };
    // Before the small fields: their padding at the end then holds the
    // item's share count (see QueueItem::Shared).
    QSharedDataPointer<SharedDetails> m_details;

public:
    int duration = 0; // whole seconds
    int year = 1970;
    bool starred = false;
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
    // The count after the fields, in the padding they end with.
    struct Shared : QueueItemData, QSharedData {
        Shared() = default;
        explicit Shared(QueueItemData data) : QueueItemData(std::move(data)) {}
    };
    static_assert(sizeof(void *) != 8 || sizeof(Shared) == sizeof(QueueItemData));
    QSharedDataPointer<Shared> d;
};
Q_DECLARE_TYPEINFO(QueueItem, Q_RELOCATABLE_TYPE);

// A queue item of a library song; no database access.
QueueItem queueItemFromSong(const LibrarySong &song);
// A partial queue item of a list row: a long list starts playing from the
// rows it holds, without reading every full record first.
QueueItem queueItemFromRow(const SongRow &row);
