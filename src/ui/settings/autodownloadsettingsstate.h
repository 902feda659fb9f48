#pragma once

#include "autodownloadentriesmodel.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

// What the automatic-downloads settings page holds: the stored song lists
// (none until they are read, which starts when the page does), the rows of
// its "Playlist" section and the qualities it offers for automatic
// downloads. The switches and the quality are stored and saved at once.
class AutoDownloadSettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // One entry per song list: {id, name, songCount}.
    Q_PROPERTY(QVariantList songLists READ songListEntries NOTIFY songListsChanged)
    Q_PROPERTY(AutoDownloadEntriesModel *entries READ entries CONSTANT)
    // One entry per offered quality: {quality, label, selected}.
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY qualitiesChanged)
public:
    explicit AutoDownloadSettingsState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Starts reading the song lists without waiting; a second call does nothing.
    void start();

    const QList<SongList> &songLists() const { return m_songLists; }
    void showSongLists(QList<SongList> songLists);
    QVariantList songListEntries() const;
    AutoDownloadEntriesModel *entries() { return &m_entries; }
    QVariantList qualities() const;

    // Switches the row of `key`: on adds it to the stored choices, off
    // removes it; then the settings are saved.
    Q_INVOKABLE void switchEntry(const QString &key, bool on);
    Q_INVOKABLE void chooseQuality(int quality);

Q_SIGNALS:
    void songListsChanged();
    void qualitiesChanged();

private:
    QList<SongList> m_songLists;
    AutoDownloadEntriesModel m_entries;
    bool m_started = false;
};

// Reads every stored song list into the page, then rebuilds it, unless it
// has ended meanwhile.
QCoro::Task<> loadAutoDownloadPlaylists(QPointer<AutoDownloadSettingsState> page);
