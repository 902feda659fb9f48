#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

// What the automatic-downloads settings page holds: the stored song lists
// (none until they are read, which starts when the page does) and the
// qualities it offers for automatic downloads.
class AutoDownloadSettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // One entry per song list: {id, name, songCount}.
    Q_PROPERTY(QVariantList songLists READ songListEntries NOTIFY songListsChanged)
    // One entry per offered quality: {quality, label, selected}.
    Q_PROPERTY(QVariantList qualities READ qualities CONSTANT)
public:
    explicit AutoDownloadSettingsState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Starts reading the song lists without waiting; a second call does nothing.
    void start();

    const QList<SongList> &songLists() const { return m_songLists; }
    void showSongLists(QList<SongList> songLists);
    QVariantList songListEntries() const;
    QVariantList qualities() const;

Q_SIGNALS:
    void songListsChanged();

private:
    QList<SongList> m_songLists;
    bool m_started = false;
};

// Reads every stored song list into the page, then rebuilds it, unless it
// has ended meanwhile.
QCoro::Task<> loadAutoDownloadPlaylists(QPointer<AutoDownloadSettingsState> page);
