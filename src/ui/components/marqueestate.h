#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

// What MarqueeText decides: whether its content overflows the box, the blank
// before it (centred when it fits and that is asked for), the blank after it,
// and when and how far the band scrolls. A content is measured after it was
// laid out; only a content of another width restarts the cycle, so a new
// text of the same width, or a resized box, leaves the band where it is.
class MarqueeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY settingsChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY settingsChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY settingsChanged)
    Q_PROPERTY(int pause READ pause WRITE setPause NOTIFY settingsChanged)
    Q_PROPERTY(
        bool centerWhenFits READ centerWhenFits WRITE setCenterWhenFits NOTIFY settingsChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool overflowing READ overflowing NOTIFY layoutChanged)
    Q_PROPERTY(double leadingGap READ leadingGap NOTIFY layoutChanged)
    Q_PROPERTY(double trailingGap READ trailingGap NOTIFY layoutChanged)
    // The band's horizontal offset; the view animates it towards scrollTarget.
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double scrollTarget READ scrollTarget NOTIFY scrollRequested)
    Q_PROPERTY(int scrollDuration READ scrollDuration NOTIFY scrollRequested)
public:
    explicit MarqueeState(QObject *parent = nullptr);

    double gap() const { return m_gap; }
    void setGap(double gap);
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    bool loop() const { return m_loop; }
    void setLoop(bool loop);
    // Milliseconds before a scroll starts.
    int pause() const { return m_pause; }
    void setPause(int ms);
    bool centerWhenFits() const { return m_centerWhenFits; }
    void setCenterWhenFits(bool center);

    double boxWidth() const { return m_boxWidth; }
    void setBoxWidth(double width);
    double contentWidth() const { return m_contentWidth; }
    bool overflowing() const { return m_overflowing; }
    double leadingGap() const { return m_leadingGap; }
    // max(box - content, 0) + gap.
    double trailingGap() const;

    double offset() const { return m_offset; }
    // Reaching the length of the content and its gap jumps back to 0, where
    // the copy that followed it stood.
    void setOffset(double offset);
    double scrollTarget() const { return m_scrollTarget; }
    int scrollDuration() const { return m_scrollDuration; }

    // A scroll step waits for the pause to pass.
    bool scrollScheduled() const { return m_pauseTimer.isActive(); }

    // The laid-out width of a newly built content.
    Q_INVOKABLE void measure(double contentWidth);

    // The scroll of an overflowing content: a full length of content and gap
    // when looping, else until its end shows; at speed x 1.72 px per second.
    static double scrollDistance(double content, double box, double gap, bool loop);
    static int scrollDurationMs(double distance, double speed);

Q_SIGNALS:
    void settingsChanged();
    void layoutChanged();
    void offsetChanged();
    // The view animates offset to scrollTarget over scrollDuration, linearly.
    void scrollRequested();
    // The view stops its animation: the band is back at its start.
    void scrollReset();

private:
    void startMarqueeCycle();
    void scrollStep();

    double m_gap = 10;
    double m_speed = 40;
    bool m_loop = true;
    int m_pause = 1000;
    bool m_centerWhenFits = false;
    double m_boxWidth = 0;
    double m_contentWidth = 0;
    bool m_overflowing = false;
    double m_leadingGap = 0;
    double m_offset = 0;
    double m_scrollTarget = 0;
    int m_scrollDuration = 0;
    QTimer m_pauseTimer;
};
