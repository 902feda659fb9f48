#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class Debouncer;

// The sliders' ranges.
inline constexpr int kStatusBarWidthMin = 150;
inline constexpr int kStatusBarWidthMax = 300;
inline constexpr double kDesktopLyricSizeMin = 10.0;
inline constexpr double kDesktopLyricSizeMax = 50.0;

// The top of the height slider: the window's height less 100, or the stored
// height when that is larger, so a stored value is never cut down.
double desktopLyricOffsetMax(double windowHeight, double offset);

// The save of the player settings behind the lyric settings page's sliders: a
// trailing debounce of 1 s, process-wide so that a save still pending when the
// page closes runs at its time.
Debouncer &lyricSettingsSaveDebounced();

// The lyric settings page over the held player settings: the status-bar
// lyric and its width, the lyric notification and the desktop lyric's look.
// While it exists it is the lyric settings page of the desktop lyrics: made,
// it opens the overlay (when desktop lyrics are on); destroyed, it closes it.
// Every desktop-lyric change goes to the overlay at once.
class LyricsSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool statusBarLyric READ statusBarLyric NOTIFY changed)
    // Clamped to the slider's range; the stored value stays until moved.
    Q_PROPERTY(int statusBarWidth READ statusBarWidth NOTIFY changed)
    Q_PROPERTY(QString statusBarWidthText READ statusBarWidthText NOTIFY changed)
    Q_PROPERTY(bool lockLyric READ lockLyric NOTIFY changed)
    Q_PROPERTY(bool desktopLyric READ desktopLyric NOTIFY changed)
    Q_PROPERTY(int displayType READ displayType NOTIFY changed)
    Q_PROPERTY(QString displayTypeText READ displayTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList displayTypeChoices READ displayTypeChoices CONSTANT)
    // The height of the window the page is shown in, for the height slider.
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(double offset READ offset NOTIFY changed)
    Q_PROPERTY(double offsetMax READ offsetMax NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
public:
    explicit LyricsSettingsPageState(QObject *parent = nullptr);
    ~LyricsSettingsPageState() override;

    bool statusBarLyric() const;
    int statusBarWidth() const;
    QString statusBarWidthText() const;
    bool lockLyric() const;
    bool desktopLyric() const;
    int displayType() const;
    QString displayTypeText() const;
    QVariantList displayTypeChoices() const;
    double windowHeight() const { return m_windowHeight; }
    void setWindowHeight(double height);
    double offset() const;
    double offsetMax() const;
    double opacity() const;
    double textSize() const;
    QColor textColor() const;

    Q_INVOKABLE void setStatusBarLyric(bool on);
    // A step of the width slider: shown on the status bar, not saved.
    Q_INVOKABLE void moveStatusBarWidth(double width);
    // The end of a drag, or a step by key: saved.
    Q_INVOKABLE void commitStatusBarWidth(double width);
    Q_INVOKABLE void setLockLyric(bool on);
    Q_INVOKABLE void chooseDisplayType(int type);
    Q_INVOKABLE void resetDesktopLyric();
    // The overlay follows each step; the group is saved 1 s after the last.
    Q_INVOKABLE void moveOffset(double offset);
    Q_INVOKABLE void moveOpacity(double opacity);
    Q_INVOKABLE void moveTextSize(double size);
    Q_INVOKABLE void pickTextColor(const QColor &color);

Q_SIGNALS:
    void changed();

private:
    void showWidth(int width);
    void sendUpdate();
    void saveNow();
    void debouncedChange();

    double m_windowHeight = 600;
};
