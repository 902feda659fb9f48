#include "engineplayerstatesource.h"

#include "playback/dlnaplayer.h"
#include "playback/playermanager.h"

using namespace Qt::StringLiterals;

QVariantMap queueItemToVariant(const QueueItem &item)
{
    const QueueItemData &d = item.data();
    return {
        {u"id"_s, d.id},
        {u"title"_s, d.title},
        {u"artist"_s, d.artist},
        {u"artistId"_s, d.artistId},
        {u"album"_s, d.album},
        {u"albumId"_s, d.albumId},
        {u"coverImage"_s, d.coverImage.value_or(QString())},
        {u"hasCover"_s, d.coverImage.has_value() && !d.coverImage->isEmpty()},
        {u"duration"_s, d.duration},
        {u"suffix"_s, d.suffix},
        {u"year"_s, d.year},
        {u"starred"_s, d.starred},
        {u"lyricOffset"_s, d.lyricOffset},
        {u"cachedFilePath"_s, d.cachedFilePath.value_or(QString())},
        {u"parsedLyrics"_s, d.parsedLyrics.value_or(QStringList{QString(), QString()})},
        {u"lightVibrant"_s, d.palette && d.palette->lightVibrant
                                ? QVariant(QColor::fromRgba(*d.palette->lightVibrant))
                                : QVariant()},
    };
}

EnginePlayerStateSource::EnginePlayerStateSource(PlayerManager &manager, QObject *parent)
    : PlayerStateSource(parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        Q_EMIT audioInfo(item ? QVariant(queueItemToVariant(*item)) : QVariant());
    });
    connect(&events, &PlayerEvents::playing, this, &PlayerStateSource::playing);
    connect(&events, &PlayerEvents::playState, this, &PlayerStateSource::playState);
}

OutputSnapshot EnginePlayerStateSource::currentOutput() const
{
    OutputSnapshot snapshot;
    const Player *output = m_manager.playerFor();
    if (!output)
        return snapshot;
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
