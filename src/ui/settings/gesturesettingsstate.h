/*
 * Exposes three gesture switches to QML as properties that share one change signal and one private
 * write path.
 */
#pragma once

#include "core/settingsgroups.h"

#include <QObject>
#include <QQmlEngine>

// The gesture page's three switches: each stores its own field, saves the
// group and tells the player views.
class GestureSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool doubleTapBarCover READ doubleTapBarCover WRITE setDoubleTapBarCover NOTIFY changed)
    Q_PROPERTY(
        bool doubleTapBarLyric READ doubleTapBarLyric WRITE setDoubleTapBarLyric NOTIFY changed)
    Q_PROPERTY(bool doubleTapNowPlayingList READ doubleTapNowPlayingList WRITE
                   setDoubleTapNowPlayingList NOTIFY changed)
public:
    explicit GestureSettingsState(QObject *parent = nullptr);

    bool doubleTapBarCover() const;
    void setDoubleTapBarCover(bool value);
    bool doubleTapBarLyric() const;
    void setDoubleTapBarLyric(bool value);
    bool doubleTapNowPlayingList() const;
    void setDoubleTapNowPlayingList(bool value);

Q_SIGNALS:
    // Carries no hint of which switch changed, so bindings on all three properties read their
    // values again.
    void changed();

private:
    // The member pointer picks the field, so every setter shares the same load check, save and
    // event.
    void store(bool GestureSettings::*field, bool value);
};
