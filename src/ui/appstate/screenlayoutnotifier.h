#pragma once

#include <QObject>
#include <QQmlEngine>

// The window's shape: portrait or landscape, and whether it is large. The main
// window updates it after each layout.
class ScreenLayoutNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Orientation orientation READ orientation NOTIFY changed)
    Q_PROPERTY(bool landscape READ landscape NOTIFY changed)
    Q_PROPERTY(bool large READ large NOTIFY changed)
public:
    enum class Orientation { portrait, landscape };
    Q_ENUM(Orientation)

    explicit ScreenLayoutNotifier(QObject *parent = nullptr) : QObject(parent) {}
    static ScreenLayoutNotifier *create(QQmlEngine *, QJSEngine *);

    Orientation orientation() const { return m_orientation; }
    bool landscape() const { return m_orientation == Orientation::landscape; }
    bool large() const { return m_large; }

    // Landscape when wider than high (a square is portrait); large when the
    // height passes 540 in landscape, the width 600 in portrait. Notifies only
    // when either changed.
    Q_INVOKABLE void updateScreenLayout(double width, double height);

Q_SIGNALS:
    void changed();

private:
    Orientation m_orientation = Orientation::portrait;
    bool m_large = false;
};
