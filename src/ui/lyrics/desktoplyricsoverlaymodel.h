#pragma once

#include "lyrics/desktoplyricmessage.h"

#include <QByteArrayView>
#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include <optional>

// The overlay instance's state: the message shown and the player settings the
// last message brought. Messages come from outside the process, so every
// value that sizes or places the text is clamped before the view sees it.
class DesktopLyricsOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Settings arrived and the desktop lyric is on.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString firstLine READ firstLine NOTIFY changed)
    Q_PROPERTY(QString secondLine READ secondLine NOTIFY changed)
    Q_PROPERTY(bool hasSecondLine READ hasSecondLine NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY changed)
    // The height of the screen the overlay is on, given by the view.
    Q_PROPERTY(double screenHeight READ screenHeight WRITE setScreenHeight NOTIFY changed)
    Q_PROPERTY(double top READ top NOTIFY changed)
public:
    static constexpr double minTextSize = 6.0;
    static constexpr double maxTextSize = 200.0;
    static constexpr double maxOffset = 100000.0;

    static DesktopLyricsOverlayModel &instance();
    static DesktopLyricsOverlayModel *create(QQmlEngine *, QJSEngine *);

    // One line of input; anything but a message object is ignored.
    void applyLine(QByteArrayView line);
    void applyMessage(DesktopLyricMessage message);

    // Back to the start: no message, no settings (tests).
    void clear();

    const DesktopLyricMessage &message() const { return m_message; }
    const std::optional<PlayerSettings> &settings() const { return m_settings; }

    bool shown() const;
    QString firstLine() const;
    QString secondLine() const;
    bool hasSecondLine() const;
    double textSize() const;
    double lineHeight() const { return textSize() + 14; }
    QColor textColor() const;
    double textOpacity() const;
    // Distance of the first line from the top of a screen of this height.
    double topOffset(double screenHeight) const;
    double screenHeight() const { return m_screenHeight; }
    void setScreenHeight(double height);
    double top() const { return topOffset(m_screenHeight); }

Q_SIGNALS:
    void changed();

private:
    DesktopLyricsOverlayModel() = default;

    DesktopLyricMessage m_message;
    std::optional<PlayerSettings> m_settings;
    double m_screenHeight = 0;
};
