/*
 * Tests the audio quality page and the automatic download page against the transfer settings they
 * share. A test picks a server kind and changes something through a page, then compares what the
 * page shows with the JSON group read back from the settings store. The server kind decides which
 * qualities, formats and rows are offered. The download rows begin with built-in entries, and song
 * lists from the library database join them after start() has finished its asynchronous read.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "data/songlistqueries.h"
#include "librarytestdatabase.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/settings/audioquality.h"
#include "ui/settings/audioqualitysettingspagestate.h"
#include "ui/settings/autodownloadentriesmodel.h"
#include "ui/settings/autodownloadsettingsstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// The server kind is a test column, and nullopt is a value of its own there: no server configured.
Q_DECLARE_METATYPE(std::optional<MusicServerType>)

using namespace Qt::StringLiterals;

namespace {

// Reads the group from the store and not from AppSettings, so the tests see what was really saved.
// If nothing was saved the object is empty and a looked-up value is undefined.
QJsonObject storedTransform()
{
    return QJsonDocument::fromJson(readSettingText(u"transform_settings"_s).value_or(QByteArray()))
        .object();
}

// With nullopt no server is added, which leaves the fresh settings without one.
void useServer(std::optional<MusicServerType> kind)
{
    if (kind)
        AppSettings::musicServer().addServerConfig(
            ServerConfig::create(QList{ServerCredential(u"u"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:1/"_s}, *kind));
}

QStringList labels(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &entry : entries)
        out << entry.toMap().value(u"label"_s).toString();
    return out;
}

// Returns a list and not a single label, so that no mark and several marks can both be told from
// the expected one.
QStringList selected(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &entry : entries) {
        if (entry.toMap().value(u"selected"_s).toBool())
            out << entry.toMap().value(u"label"_s).toString();
    }
    return out;
}

// The rows as {key, on, description?} texts, in their order.
QStringList rows(const AutoDownloadEntriesModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        // A row that is on and carries the description reads "starred_music on +description"; a
        // plain row is its key alone.
        QString text = i.data(AutoDownloadEntriesModel::KeyRole).toString();
        if (i.data(AutoDownloadEntriesModel::OnRole).toBool())
            text += u" on"_s;
        if (!i.data(AutoDownloadEntriesModel::DescriptionRole).toString().isEmpty())
            text += u" +description"_s;
        out << text;
    }
    return out;
}

SongList songList(const QString &id, const QString &name, int minutesAgo)
{
    Playlist playlist;
    playlist.id = id;
    playlist.name = name;
    // The age is counted back from now, so a list made 5 minutes ago is newer than one made 30
    // minutes ago.
    playlist.createTime = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return SongList(playlist);
}

} // namespace

// The online-quality and automatic-download pages over the held transfer
// settings, per server kind, with the stored group read back.
class TestTransformSettingsPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected quality labels are English, so the language must not depend on the machine.
        setAppLanguage(u"en"_s);
        openPreferences();
    }
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        // Fresh defaults replace only the held settings. Without this line storedTransform could
        // still find the group saved by an earlier test.
        removeSetting(u"transform_settings"_s);
    }
    void cleanup() { AppSettings::resetForTests(); }

    // The kind of the server decides four things: the quality labels in their order, whether AAC
    // is offered, whether waiting for a transcode is offered, and whether there is a row for
    // frequently played songs.
    void whatEachServerKindIsOffered_data()
    {
        QTest::addColumn<std::optional<MusicServerType>>("kind");
        QTest::addColumn<QStringList>("qualities");
        QTest::addColumn<bool>("aac");
        QTest::addColumn<bool>("wait");
        QTest::addColumn<bool>("frequently");
        const QStringList full{u"Lossless (No transcoding)"_s, u"Very High (320K)"_s,
                               u"High (256K)"_s, u"Standard (192K)"_s, u"Low (128K)"_s};
        const auto none = std::optional<MusicServerType>();
        QTest::newRow("no server") << none << full << true << false << true;
        QTest::newRow("subsonic") << std::optional(MusicServerType::subsonic) << full << true
                                  << false << true;
        // Of the kinds listed here, Navidrome alone is offered the wait switch.
        QTest::newRow("navidrome")
            << std::optional(MusicServerType::navidrome) << full << true << true << true;
        QTest::newRow("jellyfin") << std::optional(MusicServerType::jellyfin) << full << true
                                  << false << true;
        QTest::newRow("emby") << std::optional(MusicServerType::emby) << full << true << false
                              << true;
        // Audio Station gets a single transcoded quality without a bitrate in its label, no AAC
        // and no row for frequently played songs.
        QTest::newRow("audio station") << std::optional(MusicServerType::audioStation)
                                       << QStringList{u"Lossless (No transcoding)"_s, u"Standard"_s}
                                       << false << false << false;
        QTest::newRow("plex") << std::optional(MusicServerType::plex) << full << false << false
                              << true;
    }
    void whatEachServerKindIsOffered()
    {
        QFETCH(std::optional<MusicServerType>, kind);
        QFETCH(QStringList, qualities);
        QFETCH(bool, aac);
        QFETCH(bool, wait);
        QFETCH(bool, frequently);
        // The server is set before the pages are built, so both see its kind from the start.
        useServer(kind);
        AudioQualitySettingsPageState quality;
        QCOMPARE(labels(quality.wifiQualities()), qualities);
        QCOMPARE(quality.aacOffered(), aac);
        QCOMPARE(quality.waitForTranscodeOffered(), wait);
        AutoDownloadSettingsState autoDownload;
        QCOMPARE(labels(autoDownload.qualities()), qualities);
        // The row is looked for at index 1. QList::value gives an empty string when there is no
        // second row, so the check fails softly instead of reading past the end. Only the start is
        // compared, because the row may also carry the description mark.
        QCOMPARE(rows(*autoDownload.entries()).value(1).startsWith(u"frequently_song"_s),
                 frequently);
    }

    // A quality the server does not offer has no mark, and stays stored
    // until the user picks another.
    void aStoredQualityNotOfferedStays()
    {
        useServer(MusicServerType::audioStation);
        // High belongs to the full set and has no entry on Audio Station. Nothing is marked then,
        // and building the page must not replace the stored value.
        AppSettings::transform().wifiOnlineAudioQuality = AudioQuality::high;
        AudioQualitySettingsPageState page;
        QSignalSpy changed(&page, &AudioQualitySettingsPageState::changed);
        QVERIFY(selected(page.wifiQualities()).isEmpty());
        QCOMPARE(AppSettings::transform().wifiOnlineAudioQuality, AudioQuality::high);
        // On Audio Station the entry labelled Standard stands for AudioQuality::unknown, so
        // picking it stores that value.
        page.chooseWifiQuality(int(AudioQuality::unknown));
        QCOMPARE(selected(page.wifiQualities()), QStringList{u"Standard"_s});
        QCOMPARE(storedTransform().value(u"wifiOnlineAudioQuality"_s).toInt(),
                 int(AudioQuality::unknown));
        // One pick gives one signal; reading the page before has sent none.
        QCOMPARE(changed.size(), 1);
    }

    // Undecided shows off; each switch and format is stored at once.
    void waitSwitchAndFormat()
    {
        useServer(MusicServerType::navidrome);
        AudioQualitySettingsPageState page;
        QVERIFY(!page.waitForTranscode());
        // The switch already looks off, but undecided and off are different in the store. Setting
        // false must be saved even though the shown value does not change; a setter that compared
        // with the shown value would skip it.
        page.setWaitForTranscode(false);
        QCOMPARE(storedTransform().value(u"waitForTranscode"_s), QJsonValue(false));
        page.setWaitForTranscode(true);
        QVERIFY(page.waitForTranscode());
        QVERIFY(page.mp3Chosen() && !page.aacChosen());
        page.chooseAac();
        QVERIFY(!page.mp3Chosen() && page.aacChosen());
        QCOMPARE(storedTransform().value(u"transcodeFormats"_s).toInt(), int(AudioFormat::aac));
        // Choosing the format writes the same group, so the wait decision made before must still
        // be in it.
        QCOMPARE(storedTransform().value(u"waitForTranscode"_s), QJsonValue(true));
    }

    // Works on plain lists without a page. Switching on adds the key at the end unless it is
    // there, and switching off removes every copy; the other keys keep their order.
    void switchingKeys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("on appends")
            << QStringList{u"a"_s} << u"b"_s << true << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("on again adds no copy")
            << QStringList{u"a"_s} << u"a"_s << true << QStringList{u"a"_s};
        QTest::newRow("off removes every copy")
            << QStringList{u"a"_s, u"b"_s, u"a"_s} << u"a"_s << false << QStringList{u"b"_s};
        // A key whose song list is gone is no reason to clean up: only the switched key may leave
        // the list.
        QTest::newRow("stale keys stay")
            << QStringList{u"song_list=gone"_s, u"starred_music"_s} << u"starred_music"_s << false
            << QStringList{u"song_list=gone"_s};
    }
    void switchingKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, key);
        QFETCH(bool, on);
        QFETCH(QStringList, result);
        QCOMPARE(toggledAutoDownloadKeys(keys, key, on), result);
    }

    // Unset, all switches are off and one switch stores a list of its key;
    // song lists come in after the read, newest first, and the description
    // moves to the last row.
    void autoDownloadRows()
    {
        LibraryTestDatabase db;
        // The older list is saved first, so newest-first cannot come from the order of insertion.
        awaitTask(saveSongList(songList(u"p1"_s, u"Old"_s, 30)));
        awaitTask(saveSongList(songList(u"p2"_s, u"New"_s, 5)));
        AutoDownloadSettingsState page;
        QCOMPARE(rows(*page.entries()),
                 (QStringList{u"starred_music"_s, u"frequently_song +description"_s}));
        // The spy is connected before start(), so the signal cannot be missed.
        QSignalSpy loaded(&page, &AutoDownloadSettingsState::songListsChanged);
        page.start();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(rows(*page.entries()),
                 (QStringList{u"starred_music"_s, u"frequently_song"_s, u"song_list=p2"_s,
                              u"song_list=p1 +description"_s}));

        QSignalSpy repainted(page.entries(), &QAbstractItemModel::dataChanged);
        // The rows are now starred, frequent, p2 and p1, so the key of p1 sits at index 3.
        // Switching it must repaint this one row and not reset the model.
        page.switchEntry(u"song_list=p1"_s, true);
        QCOMPARE(storedTransform().value(u"autoDownloadSongTypes"_s).toArray(),
                 QJsonArray{u"song_list=p1"_s});
        QCOMPARE(repainted.size(), 1);
        QCOMPARE(repainted.at(0).at(0).toModelIndex().row(), 3);
        page.switchEntry(u"song_list=p1"_s, false);
        QCOMPARE(storedTransform().value(u"autoDownloadSongTypes"_s).toArray(), QJsonArray{});
    }

    // A key stored twice shows one switch on, and off removes both; a key of
    // a song list gone has no row and stays.
    void duplicateAndStaleKeys()
    {
        // Two copies of one key and a key without a song list, set directly in the held settings
        // before the page reads them.
        AppSettings::transform().autoDownloadSongTypes =
            QStringList{u"starred_music"_s, u"song_list=gone"_s, u"starred_music"_s};
        AutoDownloadSettingsState page;
        QCOMPARE(rows(*page.entries()),
                 (QStringList{u"starred_music on"_s, u"frequently_song +description"_s}));
        page.switchEntry(u"starred_music"_s, false);
        QCOMPARE(rows(*page.entries()).first(), u"starred_music"_s);
        // Both copies are gone from the store, while the key that has no row is kept.
        QCOMPARE(storedTransform().value(u"autoDownloadSongTypes"_s).toArray(),
                 QJsonArray{u"song_list=gone"_s});
    }

    // Audio Station without song lists: the one favourites row carries the
    // description.
    void audioStationWithoutSongLists()
    {
        LibraryTestDatabase db;
        useServer(MusicServerType::audioStation);
        AutoDownloadSettingsState page;
        QSignalSpy loaded(&page, &AutoDownloadSettingsState::songListsChanged);
        page.start();
        // The signal comes even when the library holds no song lists, so a page can tell that the
        // read has ended.
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(rows(*page.entries()), QStringList{u"starred_music +description"_s});
        // The download quality follows the same rule as the online one: Standard is stored as
        // unknown, but under its own key.
        page.chooseQuality(int(AudioQuality::unknown));
        QCOMPARE(selected(page.qualities()), QStringList{u"Standard"_s});
        QCOMPARE(storedTransform().value(u"autoDownloadAudioQuality"_s).toInt(),
                 int(AudioQuality::unknown));
    }
};

VELLORIA_TEST_MAIN(TestTransformSettingsPages)
#include "tst_transformsettingspages.moc"
