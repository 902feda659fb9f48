#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

class PlayerManager;

// A lyric panel's timing shift and whether its offset panel is shown. Each
// step also writes the shift into the playing item, so the current-line
// tracker moves with the reader.
class LyricOffsetAdjuster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the now-playing models")
    // Milliseconds; positive shows lines earlier.
    Q_PROPERTY(int offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool panelVisible READ panelVisible WRITE setPanelVisible NOTIFY panelVisibleChanged)
    // The offset as the panel shows it: "0.5s", "-1.0s".
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY offsetChanged)
public:
    static constexpr int step = 500;

    explicit LyricOffsetAdjuster(PlayerManager &manager, int offset, QObject *parent = nullptr);

    int offset() const { return m_offset; }
    // The host's rebuild: the value only, the playing item is left alone.
    void setOffset(int offset);
    bool panelVisible() const { return m_panelVisible; }
    void setPanelVisible(bool visible);
    QString offsetText() const;

    Q_INVOKABLE void decreaseLyricOffset();
    Q_INVOKABLE void increaseLyricOffset();
    Q_INVOKABLE void resetLyricOffset();
    // Hides the panel and stores the offset for the playing song.
    Q_INVOKABLE void saveLyricOffset();
    // Hides the panel; the song's saved (else own) lyric, shifted by the
    // offset, comes back through copyRequested for the view to copy.
    Q_INVOKABLE void copyShiftedLyrics();

Q_SIGNALS:
    void offsetChanged();
    void panelVisibleChanged();
    void copyRequested(const QString &text);

private:
    void applyToCurrentItem(int offset);
    QCoro::Task<> copyShifted(QString songId, int offset);

    PlayerManager &m_manager;
    int m_offset = 0;
    bool m_panelVisible = false;
};

// "0.5s", "-1.0s", "0.0s".
QString lyricOffsetText(int offsetMs);
