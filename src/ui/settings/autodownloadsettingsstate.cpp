/*
 * Feeds the automatic-download page: its fixed rows at once, and a row per song list when an
 * asynchronous read ends. The constructor fills the model with the stored choices and fixed rows;
 * start() launches loadAutoDownloadPlaylists, which hands its result to showSongLists. A switched
 * row changes the key list in the transfer settings, and the model is then refreshed from those
 * settings.
 */
#include "autodownloadsettingsstate.h"

#include "audioquality.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "data/songlistqueries.h"
#include "servers/musicserversettings.h"

using namespace Qt::StringLiterals;

namespace {

// This text is what the settings store for the row, so changing it would leave choices already
// saved without a match.
const QString kFrequentlyPlayed = u"frequently_song"_s;

QStringList chosenKeys()
{
    return heldTransformSettings().autoDownloadSongTypes.value_or(QStringList());
}

} // namespace

AutoDownloadSettingsState::AutoDownloadSettingsState(QObject *parent) : QObject(parent)
{
    const bool chinese = isChineseLocale();
    QList<AutoDownloadEntriesModel::Entry> fixed{{songSourceTypeText(SongSourceType::starredMusic),
                                                  chinese ? u"我喜欢的音乐"_s : u"Favorite Songs"_s,
                                                  AutoDownloadEntriesModel::Starred}};
    if (currentServerType() != MusicServerType::audioStation)
        fixed.append({kFrequentlyPlayed, chinese ? u"最常播放"_s : u"Frequently Played"_s,
                      AutoDownloadEntriesModel::Frequent});
    // The choices go in before the rows, so the rows appear with their switches already right.
    m_entries.setChosenKeys(chosenKeys());
    m_entries.append(fixed);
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
    // A song list's key is the type's text, an equals sign and the list's id, so two lists of the
    // same name keep separate switches.
    const QString prefix = songSourceTypeText(SongSourceType::songList) + u'=';
    QList<AutoDownloadEntriesModel::Entry> rows;
    rows.reserve(m_songLists.size());
    for (const SongList &list : std::as_const(m_songLists))
        rows.append({prefix + list.id, list.name, AutoDownloadEntriesModel::SongListEntry});
    // Rows are added, not replaced, so this should run once per page; m_started sees to that for
    // the load.
    m_entries.append(rows);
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
    return audioQualityMenuEntries(heldTransformSettings().autoDownloadAudioQuality);
}

void AutoDownloadSettingsState::switchEntry(const QString &key, bool on)
{
    const QStringList keys = toggledAutoDownloadKeys(chosenKeys(), key, on);
    changeTransformSettings([keys](TransformSettings &t) { t.autoDownloadSongTypes = keys; });
    // Read back from the settings instead of reusing `keys`: before the load the change is
    // dropped, and the model must keep to what is held.
    m_entries.setChosenKeys(chosenKeys());
}

void AutoDownloadSettingsState::chooseQuality(int quality)
{
    if (quality < 0 || quality >= enumCount<AudioQuality>())
        return;
    changeTransformSettings(
        [quality](TransformSettings &t) { t.autoDownloadAudioQuality = AudioQuality(quality); });
    Q_EMIT qualitiesChanged();
}

QCoro::Task<> loadAutoDownloadPlaylists(QPointer<AutoDownloadSettingsState> page)
{
    QList<SongList> songLists = co_await getAllSongLists();
    // Tested after the co_await, because the QPointer turns null if the page is destroyed while
    // the read is suspended.
    if (page)
        page->showSongLists(std::move(songLists));
}
