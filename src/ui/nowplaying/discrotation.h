#pragma once

#include <QObject>
#include <QQmlEngine>

struct ThemeSettings;

// What a rotation rule does to the disc: back to 0 and stopped, turning on
// from where it is, or stopped where it is.
enum class DiscRotationAction { reset, repeat, stop };

// The now-playing page's rule: any style but the turning record, or power
// saving, puts the disc back at 0.
DiscRotationAction modelDiscRotationAction(bool playing, const ThemeSettings &theme);
// The panel's rule: only power saving puts it back; a square cover keeps its angle.
DiscRotationAction panelDiscRotationAction(bool playing, const ThemeSettings &theme);

// The album disc's turning, one turn in 20 s, as the view animates it: the
// view turns while `turning` is set and goes back to 0 on resetRequested.
class DiscRotation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the now-playing models")
    Q_PROPERTY(bool turning READ turning NOTIFY turningChanged)
    Q_PROPERTY(int duration READ duration CONSTANT)
    // True from a reset until the disc turns again: the angle is 0.
    Q_PROPERTY(bool atRest READ atRest NOTIFY turningChanged)
public:
    using QObject::QObject;

    bool turning() const { return m_turning; }
    bool atRest() const { return m_atRest; }
    int duration() const { return 20000; }

    void apply(DiscRotationAction action);

Q_SIGNALS:
    void turningChanged();
    void resetRequested();

private:
    bool m_turning = false;
    bool m_atRest = true;
};

// Applies the page's and the panel's rule.
void updateModelDiscRotation(DiscRotation &rotation, bool playing, const ThemeSettings &theme);
void updateDiscRotation(DiscRotation &rotation, bool playing, const ThemeSettings &theme);
