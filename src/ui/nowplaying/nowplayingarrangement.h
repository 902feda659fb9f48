#pragma once

#include "core/enums.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

// The tabs a tab controller of `length` tabs stands for: three in the
// small layout; in the large one the lyrics beside the controls when the
// window lies wide, the songs (disc with the lyric below) when it stands.
QList<NowPlayingTab> nowPlayingTabs(int length, bool landscape);
// "推荐" / "Suggestion", "歌曲" / "Song", "歌词" / "Lyrics".
QString nowPlayingTabTitle(NowPlayingTab tab, bool chinese);

// Where the left half of the large landscape page puts the disc and the
// control column, from the half's height.
struct NowPlayingLeftHalf {
    bool showDisc = false;
    double discHeight = 0;
    // The height the control column may take.
    double columnHeight = 0;
    bool operator==(const NowPlayingLeftHalf &) const = default;
};
NowPlayingLeftHalf nowPlayingLeftHalf(double height);

// Which items of the control column fit the height it is given; none given
// (the column is only as tall as its items) shows them all. The control row
// always shows.
struct NowPlayingColumnItems {
    bool title = true;
    bool lyricLine = true;
    bool progress = true;
    bool operator==(const NowPlayingColumnItems &) const = default;
};
NowPlayingColumnItems nowPlayingColumnItems(std::optional<double> availableHeight);

// The control row has room for the play-mode and queue buttons.
bool nowPlayingWideControlRow(double width);

// The arrangement for the views: fed the layout and the measured sizes,
// it answers what shows where.
class NowPlayingArrangement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool large READ large WRITE setLarge NOTIFY changed)
    Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY changed)
    // The page body's height (the left half's, in landscape).
    Q_PROPERTY(double bodyHeight READ bodyHeight WRITE setBodyHeight NOTIFY changed)
    Q_PROPERTY(double rowWidth READ rowWidth WRITE setRowWidth NOTIFY changed)
    // The large landscape page: the disc above the column on the left.
    Q_PROPERTY(bool leftDisc READ leftDisc NOTIFY changed)
    Q_PROPERTY(double discHeight READ discHeight NOTIFY changed)
    Q_PROPERTY(bool showTitle READ showTitle NOTIFY changed)
    Q_PROPERTY(bool showLyricLine READ showLyricLine NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(bool wideRow READ wideRow NOTIFY changed)
    // The tab names ("recommend", "songs", "lyrics") and titles for a
    // controller of `length` tabs.
    Q_PROPERTY(QStringList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY changed)
    Q_PROPERTY(int tabCount READ tabCount WRITE setTabCount NOTIFY changed)
public:
    explicit NowPlayingArrangement(QObject *parent = nullptr) : QObject(parent) {}

    bool large() const { return m_large; }
    void setLarge(bool large);
    bool landscape() const { return m_landscape; }
    void setLandscape(bool landscape);
    double bodyHeight() const { return m_bodyHeight; }
    void setBodyHeight(double height);
    double rowWidth() const { return m_rowWidth; }
    void setRowWidth(double width);
    int tabCount() const { return m_tabCount; }
    void setTabCount(int count);

    bool leftDisc() const;
    double discHeight() const;
    bool showTitle() const { return items().title; }
    bool showLyricLine() const { return items().lyricLine; }
    bool showProgress() const { return items().progress; }
    bool wideRow() const { return nowPlayingWideControlRow(m_rowWidth); }
    QStringList tabs() const;
    QStringList tabTitles() const;

Q_SIGNALS:
    void changed();

private:
    bool largeLandscape() const { return m_large && m_landscape; }
    NowPlayingColumnItems items() const;

    bool m_large = false;
    bool m_landscape = false;
    double m_bodyHeight = 0;
    double m_rowWidth = 0;
    int m_tabCount = 3;
};
