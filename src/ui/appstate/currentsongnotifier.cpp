#include "currentsongnotifier.h"

#include "playback/queueitem.h"
#include "playerstatesource.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// The id of the item an audioInfo event carries: a queue item, or its map
// form ({"id": ...}); "" for none.
QString songIdOf(const QVariant &item)
{
    if (item.metaType() == QMetaType::fromType<QueueItem>())
        return item.value<QueueItem>()->id;
    if (item.canConvert<QVariantMap>())
        return item.toMap().value(u"id"_s).toString();
    return QString();
}

} // namespace

CurrentSongNotifier::CurrentSongNotifier(PlayerStateSource *source, QObject *parent)
    : QObject(parent)
{
    if (!source)
        return;
    connect(source, &PlayerStateSource::audioInfo, this, [this](const QVariant &item) {
        m_current = item;
        m_currentSongId = songIdOf(item);
        Q_EMIT changed();
        Q_EMIT currentSongIdChanged();
    });
}

CurrentSongNotifier *CurrentSongNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new CurrentSongNotifier(playerStateSource());
}
