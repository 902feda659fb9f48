#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// The rows of the automatic-download page's "Playlist" section: favourites,
// the most played (not on Audio Station) and one row per song list, each
// switched on while the stored choices hold its key. Only the last row
// carries the section's description.
class AutoDownloadEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its page state")
public:
    enum Kind { Starred, Frequent, SongListEntry };
    Q_ENUM(Kind)
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, KindRole, OnRole, DescriptionRole };

    struct Entry {
        QString key;
        QString title;
        Kind kind = SongListEntry;
    };

    explicit AutoDownloadEntriesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Entry> &entries() const { return m_entries; }
    void append(const QList<Entry> &entries);
    // The stored choices changed: the rows whose switch flips repaint.
    void setChosenKeys(const QStringList &keys);

private:
    QList<Entry> m_entries;
    QHash<QString, int> m_rowOfKey;
    QStringList m_chosen;
};
