#pragma once

#include "core/settingsgroups.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// What the main instance tells the desktop-lyrics overlay: one JSON object a
// line on the overlay's standard input.
struct DesktopLyricMessage {
    bool isPlaying = false;
    bool inSettingPage = false;
    bool inBackground = false;
    std::optional<QString> firstLine;
    std::optional<QString> secondLine;
    // The overlay keeps the lines it shows where this message has none.
    bool useLastLyric = true;
    std::optional<PlayerSettings> playerSettings;
    bool operator==(const DesktopLyricMessage &) const = default;
};

// Compact JSON with all seven keys, null for what is absent.
QByteArray desktopLyricMessageToJson(const DesktopLyricMessage &message);

// The overlay's reading of a line it cannot trust: none for anything but a
// JSON object; a key of the wrong kind counts as missing, unknown keys are
// ignored, and player settings that do not read are left out.
std::optional<DesktopLyricMessage> desktopLyricMessageFromJson(QByteArrayView line);

// Cuts a byte stream into lines. A line longer than the limit is dropped
// whole, through its end, without holding more than the limit meanwhile.
class MessageLineReader {
public:
    static constexpr qsizetype defaultLimit = 64 * 1024;

    explicit MessageLineReader(qsizetype limit = defaultLimit) : m_limit(limit) {}

    // The complete lines in `bytes` and before them, without their "\n".
    QList<QByteArray> feed(QByteArrayView bytes);
    int droppedLines() const { return m_dropped; }

private:
    qsizetype m_limit;
    QByteArray m_pending;
    bool m_discarding = false;
    int m_dropped = 0;
};
