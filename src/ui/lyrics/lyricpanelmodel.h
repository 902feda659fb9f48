#pragma once

#include "lyricoffsetadjuster.h"
#include "lyricstext/lyricreadermodel.h"
#include "lyricviewstyle.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

class PlayerManager;
struct PositionInfo;

// The reader's position: the playing position plus the offset, never below 0.
qint64 lyricReaderProgress(qint64 positionMs, int offsetMs);
// Where a line picked in the reader plays from: its time minus the offset,
// never below 0.
qint64 lyricSeekTarget(qint64 lineMs, int offsetMs);
// "mm:ss" of a time in milliseconds (whole minutes, then the seconds left).
QString lyricSelectionTimeText(qint64 ms);

// The lyric panel's reader: the timed lines of the lyric pair it is given
// (rebuilt only when the joined text changes), the line at the playing
// position plus the adjuster's offset, and the seek of a picked line.
class LyricPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // [main LRC, translation LRC]; two empty texts without a song.
    Q_PROPERTY(QStringList lyricPair READ lyricPair WRITE setLyricPair NOTIFY lyricChanged)
    Q_PROPERTY(LyricOffsetAdjuster *adjuster READ adjuster WRITE setAdjuster NOTIFY adjusterChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY lyricChanged)
    // What shows when there are no timed lines: the whole text, or "No lyrics".
    Q_PROPERTY(QString plainText READ plainText NOTIFY lyricChanged)
    // The same by lines, for a view that lays out only the lines it shows;
    // at most kMaxPlainLines of them.
    Q_PROPERTY(QStringList plainLines READ plainLines NOTIFY lyricChanged)
    Q_PROPERTY(LyricViewStyle style READ style NOTIFY styleChanged)
    Q_PROPERTY(bool hasCurrentItem READ hasCurrentItem NOTIFY currentItemChanged)
public:
    enum Role { MainTextRole = Qt::UserRole + 1, TranslationRole, StartMsRole };

    explicit LyricPanelModel(QObject *parent = nullptr);
    // Tests give their own engine.
    explicit LyricPanelModel(PlayerManager &manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList lyricPair() const { return m_pair; }
    void setLyricPair(const QStringList &pair);
    LyricOffsetAdjuster *adjuster() const { return m_adjuster; }
    void setAdjuster(LyricOffsetAdjuster *adjuster);
    int currentIndex() const { return m_currentIndex; }
    bool hasLines() const { return !m_model.isEmpty(); }
    QString plainText() const;
    static constexpr qsizetype kMaxPlainLines = 1000;
    QStringList plainLines() const { return m_plainLines; }
    LyricViewStyle style() const { return m_style; }
    bool hasCurrentItem() const;
    const LyricReaderModel &readerModel() const { return m_model; }

    // The reader follows this position (the player's positions reach it here).
    void setPosition(qint64 positionMs);
    // The start of a line; 0 outside the lines.
    Q_INVOKABLE double lineStartMs(int row) const;
    // "mm:ss" of a picked line as the selection line shows it.
    Q_INVOKABLE QString selectionTimeText(qint64 lineMs) const;
    // Seeks the current output to the picked line.
    Q_INVOKABLE void seekToLine(qint64 lineMs);
    // The colour of the selection's time and button: the accent at
    // lightness 0.8, white without one.
    Q_INVOKABLE QColor selectionColor(const QVariant &accent) const;
    // A volume drag ended at `volume` (0 to 1).
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE double volume() const;
    // The texts of the empty lyric, for the two halves of the pair.
    static QString noLyricsText();

Q_SIGNALS:
    void lyricChanged();
    void adjusterChanged();
    void currentIndexChanged();
    void styleChanged();
    void currentItemChanged();

private:
    void updateCurrentIndex();
    void updatePlainLines();
    void readStyle();

    PlayerManager &m_manager;
    QStringList m_pair{QString(), QString()};
    QString m_joined = QStringLiteral("\n");
    QStringList m_plainLines;
    LyricReaderModel m_model;
    QPointer<LyricOffsetAdjuster> m_adjuster;
    qint64 m_positionMs = 0;
    int m_currentIndex = -1;
    LyricViewStyle m_style;
};
