#pragma once

#include "core/enums.h"
#include "playback/queueitem.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QQmlEngine>

#include <optional>

class PlayerManager;

// Where the queue list jumps so that the current row shows: the current row
// at the top, or, within the last screenful, the list's end in view with the
// bottom inset. None without a queue, a current position or a measured row.
std::optional<double> queueScrollOffset(double rowHeight, double viewportHeight,
                                        std::optional<int> current, int count, double bottomInset);

// "顺序播放" / "Sequential Play" and the others, in the interface language.
QString playModeName(PlayMode mode);

// The rows of the play-queue sheet, one per play position. A queue change
// touches only the rows it changed (a move of the current song two rows, an
// insert or remove one), never the whole list; whether an item has a local
// file is asked once per item while the sheet lives, not on every paint.
class PlayQueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The current play position, -1 without one.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // PlayMode as its index; all without a queue.
    Q_PROPERTY(int playMode READ playMode NOTIFY playModeChanged)
    Q_PROPERTY(QString playModeName READ playModeText NOTIFY playModeChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // A still mark instead of the moving bars on the playing row.
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode CONSTANT)
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        CurrentRole,
        PlayableRole,
    };
    Q_ENUM(Role)

    explicit PlayQueueModel(QObject *parent = nullptr);
    // Tests give their own engine.
    explicit PlayQueueModel(PlayerManager &manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int currentIndex() const { return m_current; }
    int playMode() const { return m_playMode; }
    QString playModeText() const { return playModeName(PlayMode(m_playMode)); }
    bool playing() const { return m_playing; }
    bool powerSaveMode() const;

    // queueScrollOffset for the sheet's measures; -1 for none.
    Q_INVOKABLE double scrollOffset(double rowHeight, double viewportHeight,
                                    double bottomInset) const;
    // A tap on the row that showed `itemId` at `row`. The queue may have
    // changed under the row: the tap then goes to where that item is now, and
    // does nothing when it is gone; it never plays another song.
    Q_INVOKABLE void tapRow(int row, const QString &itemId);
    Q_INVOKABLE void removeRow(int row, const QString &itemId);
    Q_INVOKABLE void cyclePlayMode();

    QCoro::Task<> playQueueRowTap(int row, QString itemId);
    // The play position of the item a row showed, -1 when it left the queue.
    int positionOf(int row, const QString &itemId) const;

Q_SIGNALS:
    void countChanged();
    void currentIndexChanged();
    void playModeChanged();
    void playingChanged();
    // After the rows followed a queue event; the sheet jumps to the current row.
    void queueChanged();

private:
    void sync();
    bool playableAt(int row) const;
    bool offline() const;

    PlayerManager &m_manager;
    QList<QueueItem> m_rows;
    int m_current = -1;
    int m_playMode = 0;
    bool m_playing = false;
    mutable QHash<QString, bool> m_localFile;
};
