#pragma once

#include "desktop/overlaywindowhost.h"
#include "desktop/statusbarcontroller.h"
#include "lyrics/desktoplyricmessage.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariant>

// The status-bar item as a recording: "showStatusItems previous,play,next,love|-"
// (the buttons, then the width or "-"), "updateLyrics <text>", "hideStatusItems".
class RecordingStatusBarNative : public StatusBarNative {
public:
    QStringList calls;

    void invokeMethod(const QString &method, const QVariant &arguments) override
    {
        const QVariantMap map = arguments.toMap();
        if (method == QStringLiteral("showStatusItems")) {
            const QVariant width = map.value(QStringLiteral("width"));
            const QVariant buttons = map.value(QStringLiteral("buttons"));
            calls.append(
                method + u' ' +
                (buttons.isNull() ? QStringLiteral("null") : buttons.toStringList().join(u',')) +
                u'|' + (width.isNull() ? QStringLiteral("-") : width.toString()));
        } else if (method == QStringLiteral("updateLyrics")) {
            calls.append(method + u' ' + map.value(QStringLiteral("lyric")).toString());
        } else {
            calls.append(method);
        }
    }
};

// The overlay window as a recording: its calls ("permission", "show <title>",
// "close") and the messages it was given, read back as the overlay reads them.
class RecordingOverlayHost : public OverlayWindowHost {
public:
    QStringList calls;
    QList<DesktopLyricMessage> messages;

    QCoro::Task<bool> checkPermission() override
    {
        calls.append(QStringLiteral("permission"));
        co_return true;
    }
    QCoro::Task<bool> showOverlay(QString title) override
    {
        calls.append(QStringLiteral("show ") + title);
        co_return true;
    }
    QCoro::Task<> closeOverlay() override
    {
        calls.append(QStringLiteral("close"));
        co_return;
    }
    void shareData(const QByteArray &json) override
    {
        if (const auto message = desktopLyricMessageFromJson(json))
            messages.append(*message);
    }
};
