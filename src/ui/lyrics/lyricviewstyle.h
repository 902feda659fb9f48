#pragma once

#include <QColor>
#include <QObject>

struct ThemeSettings;

// The lyric view's look, from the theme settings: the current line in the
// chosen lyric colour (the theme's primary colour when none is chosen) and
// 2 pt larger, the other lines white at 60 %, translations 2 pt smaller.
struct LyricViewStyle {
    Q_GADGET
    Q_PROPERTY(QColor currentColor MEMBER currentColor)
    Q_PROPERTY(QColor otherColor MEMBER otherColor)
    Q_PROPERTY(double currentSize MEMBER currentSize)
    Q_PROPERTY(double otherSize MEMBER otherSize)
    Q_PROPERTY(double translationSize MEMBER translationSize)
    Q_PROPERTY(double otherOpacity MEMBER otherOpacity)
    Q_PROPERTY(double currentTranslationOpacity MEMBER currentTranslationOpacity)
    Q_PROPERTY(double otherTranslationOpacity MEMBER otherTranslationOpacity)
    Q_PROPERTY(double anchor MEMBER anchor)
    Q_PROPERTY(double lineGap MEMBER lineGap)
    Q_PROPERTY(double translationGap MEMBER translationGap)
public:
    QColor currentColor;
    QColor otherColor = Qt::white;
    double currentSize = 18;
    double otherSize = 16;
    double translationSize = 14;
    double otherOpacity = 0.6;
    double currentTranslationOpacity = 0.8;
    double otherTranslationOpacity = 0.7;
    // Where the current line is held, as a share of the view's height.
    double anchor = 0.5;
    double lineGap = 25;
    double translationGap = 25;
    bool operator==(const LyricViewStyle &) const = default;
};

LyricViewStyle lyricViewStyle(const ThemeSettings &theme, QColor primaryColor);
