#pragma once

#include "core/enums.h"
#include "core/settingsgroups.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

struct TranslationResult {
    QString text; // "" when a Baidu request failed
};

// Translates one lyric line. Translators hold nothing but their settings;
// each translation run makes its own.
class LyricTranslator {
public:
    virtual ~LyricTranslator() = default;
    virtual QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) = 0;
};

// The public web translation endpoint, source language detected ("auto").
// A failed request or an answer of another shape fails the task.
class GoogleLyricTranslator : public LyricTranslator {
public:
    explicit GoogleLyricTranslator(QString endpoint);
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

private:
    QString m_endpoint;
};

// The Baidu general-translation service with the user's app id and key.
// Never fails: any failure is logged and gives "".
class BaiduLyricTranslator : public LyricTranslator {
public:
    BaiduLyricTranslator(QString appId, QString appKey, QString origin);
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

    // md5 of appid + q + salt + key, lower-case hexadecimal.
    static QString sign(const QString &appId, const QString &text, const QString &salt,
                        const QString &appKey);

private:
    QString m_appId;
    QString m_appKey;
    QString m_origin;
};

// The translator the custom-API settings choose; none when translation is off
// or the Baidu form lacks its app id or key.
std::unique_ptr<LyricTranslator> createLyricTranslator(const CustomApiSettings &settings);

// A line text and its translation; owned by the caller across runs.
using TranslationCache = QHash<QString, QString>;

// The loading overlay as a translation run drives it.
struct TranslationOverlay {
    std::function<void(double progress, const QString &text)> showLoading = {};
    std::function<void()> close = {};
};

// Translates every timed line that has no translation yet, one request after
// another, and gives the lyric with each translation on a line of the same
// time under its line. `translator` and `cache` must outlive the task.
QCoro::Task<QString> translateLyrics(TranslationOverlay overlay, QString lyric,
                                     TargetLanguage target, LyricTranslator *translator,
                                     TranslationCache *cache);
