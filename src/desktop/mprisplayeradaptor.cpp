/*
 * Passes the player interface's property reads, writes and commands on to MprisService, which
 * holds the rules and checks. Nothing is cached here, so each read gives the service's state at
 * that moment. Commands return nothing to the caller, and a refused one shows up only in the log
 * or as no effect.
 */
#include "mprisplayeradaptor.h"

#include "core/logging.h"
#include "mprisservice.h"

using namespace Qt::StringLiterals;

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    // registerOn exports the adaptors only, so the service's own signal has to be repeated by this
    // object to reach the bus.
    connect(service, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_service->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString &status)
{
    m_service->setLoopStatus(status);
}

void MprisPlayerAdaptor::setShuffle(bool shuffle)
{
    m_service->setShuffle(shuffle);
}

double MprisPlayerAdaptor::volume() const
{
    return m_service->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_service->setVolume(volume);
}

double MprisPlayerAdaptor::rate() const
{
    return m_service->rate();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    m_service->setRate(rate);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return m_service->shuffle();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->position();
}

double MprisPlayerAdaptor::minimumRate() const
{
    // The same constants bound what MprisService::setRate accepts, so the advertised range and the
    // check cannot drift apart.
    return MprisService::minimumRate;
}

double MprisPlayerAdaptor::maximumRate() const
{
    return MprisService::maximumRate;
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->canPlay();
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_service->canPause();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->canSeek();
}

void MprisPlayerAdaptor::Next()
{
    m_service->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_service->previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_service->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->stop();
}

void MprisPlayerAdaptor::Play()
{
    m_service->play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_service->seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // The track goes along with the position so that the service can drop a jump meant for a song
    // that is no longer current.
    m_service->setPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    // The address is neither passed on nor written to the log.
    Q_UNUSED(Uri);
    logWarning(u"不支持从系统媒体控制打开地址"_s);
}
