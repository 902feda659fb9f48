#include "autodownloadsettingsstate.h"

#include "audioquality.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"

using namespace Qt::StringLiterals;

AutoDownloadSettingsState::AutoDownloadSettingsState(QObject *parent) : QObject(parent)
{
}

void AutoDownloadSettingsState::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(loadAutoDownloadPlaylists(this), u"加载歌单失败："_s);
}

void AutoDownloadSettingsState::showSongLists(QList<SongList> songLists)
{
    m_songLists = std::move(songLists);
    Q_EMIT songListsChanged();
}

QVariantList AutoDownloadSettingsState::songListEntries() const
{
    QVariantList entries;
    for (const SongList &list : m_songLists) {
        entries << QVariantMap{
            {u"id"_s, list.id}, {u"name"_s, list.name}, {u"songCount"_s, list.songCount}};
    }
    return entries;
}

QVariantList AutoDownloadSettingsState::qualities() const
{
    return audioQualityMenuEntries(AppSettings::transform().autoDownloadAudioQuality);
}

QCoro::Task<> loadAutoDownloadPlaylists(QPointer<AutoDownloadSettingsState> page)
{
    QList<SongList> songLists = co_await getAllSongLists();
    if (page)
        page->showSongLists(std::move(songLists));
}
