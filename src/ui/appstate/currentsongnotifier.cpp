#include "currentsongnotifier.h"

#include "playerstatesource.h"

CurrentSongNotifier::CurrentSongNotifier(PlayerStateSource *source, QObject *parent)
    : QObject(parent)
{
    if (!source)
        return;
    connect(source, &PlayerStateSource::audioInfo, this, [this](const QVariant &item) {
        m_current = item;
        Q_EMIT changed();
    });
}

CurrentSongNotifier *CurrentSongNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new CurrentSongNotifier(playerStateSource());
}
