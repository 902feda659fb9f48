/*
 * Translates the playback engine into the player interface the views listen to. Events are pushed:
 * queue items are turned into maps on the way, while the play signals pass straight through. The
 * current output is pulled instead, as a snapshot taken at the moment of each currentOutput()
 * call.
 */
#include "engineplayerstatesource.h"

#include "playback/dlnaplayer.h"
#include "playback/playermanager.h"

using namespace Qt::StringLiterals;

QVariantMap queueItemToVariant(const QueueItem &item)
{
    const QueueItemData &d = item.data();
    const QueueItemDetails &x = d.details();
    // Absent optional fields become plain defaults: missing lyrics give two empty strings, and a
    // missing or empty cover gives "" with hasCover false. Only lightVibrant stays an invalid
    // variant, when either the palette or its colour is missing.
    return {
        {u"id"_s, d.id},
        {u"title"_s, d.title},
        {u"artist"_s, d.artist},
        {u"artistId"_s, x.artistId},
        {u"album"_s, d.album},
        {u"albumId"_s, x.albumId},
        {u"coverImage"_s, x.coverImage.value_or(QString())},
        {u"hasCover"_s, x.coverImage.has_value() && !x.coverImage->isEmpty()},
        {u"duration"_s, d.duration},
        {u"suffix"_s, d.suffix},
        {u"year"_s, d.year},
        {u"starred"_s, d.starred},
        {u"lyricOffset"_s, x.lyricOffset},
        {u"cachedFilePath"_s, x.cachedFilePath.value_or(QString())},
        {u"parsedLyrics"_s, x.parsedLyrics.value_or(QStringList{QString(), QString()})},
        {u"lightVibrant"_s, x.palette && x.palette->lightVibrant
                                ? QVariant(QColor::fromRgba(*x.palette->lightVibrant))
                                : QVariant()},
    };
}

EnginePlayerStateSource::EnginePlayerStateSource(PlayerManager &manager, QObject *parent)
    : PlayerStateSource(parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        // No item is sent as an invalid variant, not as a map of empty fields, so
        // CurrentSongNotifier::hasCurrent() turns false.
        Q_EMIT audioInfo(item ? QVariant(queueItemToVariant(*item)) : QVariant());
    });
    connect(&events, &PlayerEvents::playing, this, &PlayerStateSource::playing);
    connect(&events, &PlayerEvents::playState, this, &PlayerStateSource::playState);
}

OutputSnapshot EnginePlayerStateSource::currentOutput() const
{
    OutputSnapshot snapshot;
    const Player *output = m_manager.playerFor();
    // Without an output the caller gets the snapshot's default values.
    if (!output)
        return snapshot;
    // A cast output fills dlnaState alone; playing and processingState keep their defaults, so
    // readers must look at kind first.
    if (const auto *cast = qobject_cast<const DlnaPlayer *>(output)) {
        snapshot.kind = OutputSnapshot::Kind::dlna;
        snapshot.dlnaState = cast->castState();
        return snapshot;
    }
    snapshot.kind = OutputSnapshot::Kind::local;
    snapshot.playing = output->playing();
    snapshot.processingState = output->processingState();
    return snapshot;
}
