#pragma once

#include "playback/playertypes.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

// What both now-playing models show of the current song: the song itself,
// its pictures and lyrics, and the album cover style. Each model decides when
// its song changes and emits songChanged once its own state follows.
class NowPlayingSongState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    // The disc's picture ("" for the application icon).
    Q_PROPERTY(QString discSource READ discSource NOTIFY songChanged)
    // The same with rounded corners, for the square card.
    Q_PROPERTY(QString cardSource READ cardSource NOTIFY songChanged)
    // What the lyric panel is given: [main LRC, translation LRC] and the
    // light-vibrant swatch (invalid for none).
    Q_PROPERTY(QStringList lyricPair READ lyricPair NOTIFY songChanged)
    Q_PROPERTY(QColor lyricColor READ lyricColor NOTIFY songChanged)
    // The album cover style is the square card rather than the record.
    Q_PROPERTY(bool squareCover READ squareCover NOTIFY squareCoverChanged)
public:
    bool hasSong() const { return m_item.has_value(); }
    QString songId() const;
    QString discSource() const;
    QString cardSource() const;
    QStringList lyricPair() const;
    QColor lyricColor() const;
    bool squareCover() const { return m_squareCover; }

Q_SIGNALS:
    void songChanged();
    void squareCoverChanged();

protected:
    // A page opened while a song plays shows it at once.
    NowPlayingSongState(const std::optional<QueueItem> &item, QObject *parent);

    const std::optional<QueueItem> &item() const { return m_item; }
    // Takes the new song without telling anyone: songChanged is the caller's.
    void storeItem(const std::optional<QueueItem> &item) { m_item = item; }
    // Follows the theme's album cover style; each model calls it on a settings change.
    void readCoverStyle();

private:
    std::optional<QueueItem> m_item;
    bool m_squareCover = false;
};
