#pragma once

#include "playback/playertypes.h"
#include "playerbarrules.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <optional>

class PlayerManager;

// The pager of the bar's title area while the pointer is elsewhere: one page
// per queue position, following the queue. A song change jumps the pager to
// the new position (jumpRequested); any other page change asks the queue
// for the next or the previous song.
class IdleTitleCarouselModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(int shownPosition READ shownPosition NOTIFY shownPositionChanged)
    // Bumped whenever a page's lines may read differently.
    Q_PROPERTY(int revision READ revision NOTIFY pagesChanged)
public:
    explicit IdleTitleCarouselModel(QObject *parent = nullptr);
    explicit IdleTitleCarouselModel(PlayerManager &manager, QObject *parent = nullptr);

    int pageCount() const;
    int shownPosition() const { return m_shownPosition; }
    int revision() const { return m_revision; }

    // {title, subtitle, subtitleOnTop} of a page: the lyric line on the shown
    // page while one is current, else the song lines.
    Q_INVOKABLE QVariantMap linesFor(int page) const;
    TitleLines titleLinesFor(int page) const;
    // The pager's page changed by other means than the jump.
    Q_INVOKABLE void pageChanged(int page);

Q_SIGNALS:
    void pagesChanged();
    void shownPositionChanged();
    // Move the pager to the page without animation.
    void jumpRequested(int page);

private:
    void rebuild();
    void sync();

    PlayerManager &m_manager;
    bool m_hasSong = false;
    int m_shownPosition = 0;
    int m_revision = 0;
    std::optional<CurrentLyricLine> m_lyric;
};
