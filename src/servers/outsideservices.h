#pragma once

#include <QString>

// The addresses of the outside services the app calls. Each holds the real
// service by default; tests point them at loopback fakes.
struct OutsideServices {
    // Plex account sign-in and the account's resource list (base URL).
    QString plexAccountService = QStringLiteral("https://plex.tv/");
    // The QuickConnect relay asked first (base URL; its answers may name other sites).
    QString quickConnectRelay = QStringLiteral("https://global.quickconnect.to/");
    QString googleTranslate = QStringLiteral("https://translate.googleapis.com/");
    QString baiduTranslate = QStringLiteral("https://fanyi-api.baidu.com/api/trans/vip/translate");
    QString quoteService = QStringLiteral("https://v1.hitokoto.cn/");
    // How long one quote fetch may take: a stalled service leaves no quote.
    int quoteTimeoutMs = 10 * 1000;
    // Where this build's "latest_version.json" is published; empty: no check.
    QString latestVersionFile =
        QStringLiteral("https://download.velloria.app/velloria/latest_version.json");
    // How long the whole fetch of that file may take.
    int latestVersionTimeoutMs = 15 * 1000;

    // The process-wide addresses.
    static OutsideServices &instance()
    {
        static OutsideServices services;
        return services;
    }
};
