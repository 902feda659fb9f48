/*
 * Translates timed lyrics line by line through Google or Baidu and writes them back as LRC, with
 * each translation under its line and the same time tag. Settings choose the translator, which
 * builds the request and checks the shape of the reply. A line that fails is logged or skipped and
 * stays untranslated while the others go on. Results are shared through a cache keyed by the
 * source line.
 */
#include "lyrictranslator.h"

#include "core/logging.h"
#include "core/utils.h"
#include "lyricstext/lrctext.h"
#include "servers/httpclient.h"
#include "servers/requestlog.h"
#include "servers/serverauth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The two services name Chinese differently, "zh-cn" here and "zh" for Baidu, so the codes are
// kept apart.
QString googleLanguage(TargetLanguage target)
{
    return target == TargetLanguage::zhCn ? u"zh-cn"_s : u"en"_s;
}

QString baiduLanguage(TargetLanguage target)
{
    return target == TargetLanguage::zhCn ? u"zh"_s : u"en"_s;
}

// The exception ends the work on one line only: Baidu's translate catches it itself, and Google's
// leaves it to the loop in translateLyrics.
[[noreturn]] void badReply(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

QJsonDocument parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        badReply(u"翻译回复不是 JSON："_s + error.errorString());
    return document;
}

// The reply is [[[translated, source, ...], ...], ...]: the translation is its
// segments' first texts joined.
QString googleTranslation(const QByteArray &body)
{
    const QJsonDocument document = parseJson(body);
    // QJsonArray::at gives an undefined value past the end, so an empty outer array fails this
    // check too.
    if (!document.isArray() || !document.array().at(0).isArray())
        badReply(u"翻译回复的格式不对"_s);
    const QJsonArray segments = document.array().at(0).toArray();
    if (segments.isEmpty())
        badReply(u"翻译回复没有译文"_s);
    QString text;
    for (const QJsonValue &segment : segments) {
        if (!segment.isArray() || !segment.toArray().at(0).isString())
            badReply(u"翻译回复的格式不对"_s);
        // Segments are joined without a separator: [[["Good ", "..."], ["day", "..."]]] gives
        // "Good day".
        text += segment.toArray().at(0).toString();
    }
    return text;
}

// One line was sent, so exactly one entry must come back; "from", "to" and
// every entry's "src" and "dst" must be texts.
QString baiduTranslation(const QByteArray &body)
{
    const QJsonDocument document = parseJson(body);
    // For a reply that is not an object this is an empty object, and the check below rejects it.
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.value(u"trans_result").isArray() ||
        !reply.value(u"from").isString() || !reply.value(u"to").isString())
        badReply(u"回复的格式不对："_s + QString::fromUtf8(body.left(200)));
    const QJsonArray items = reply.value(u"trans_result").toArray();
    for (const QJsonValue &item : items) {
        if (!item.toObject().value(u"src").isString() || !item.toObject().value(u"dst").isString())
            badReply(u"回复的格式不对"_s);
    }
    if (items.size() != 1)
        badReply(u"回复的译文条数不对："_s + QString::number(items.size()));
    return items.at(0).toObject().value(u"dst").toString();
}

// Reads the text back as UTF-8, the encoding toStdString used in badReply.
QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

GoogleLyricTranslator::GoogleLyricTranslator(QString endpoint) : m_endpoint(std::move(endpoint))
{
}

// Failed requests and malformed replies are thrown to the caller, unlike in the Baidu translator,
// which turns them into an empty result.
QCoro::Task<TranslationResult> GoogleLyricTranslator::translate(QString text, TargetLanguage target)
{
    HttpRequest request;
    request.url = QUrl(m_endpoint);
    request.query = {{u"client"_s, u"gtx"_s},
                     {u"sl"_s, u"auto"_s},
                     {u"tl"_s, googleLanguage(target)},
                     {u"dt"_s, u"t"_s},
                     {u"q"_s, text}};
    request.responseType = HttpResponseType::bytes;
    const HttpResponse response = co_await generalHttpClient().send(std::move(request));
    co_return TranslationResult{googleTranslation(response.body)};
}

BaiduLyricTranslator::BaiduLyricTranslator(QString appId, QString appKey, QString origin)
    : m_appId(std::move(appId)), m_appKey(std::move(appKey)), m_origin(std::move(origin))
{
}

QString BaiduLyricTranslator::sign(const QString &appId, const QString &text, const QString &salt,
                                   const QString &appKey)
{
    // The order of the parts is fixed by the service: id "A", text "hi", salt "x" and key "K" hash
    // "AhixK". The text goes in as it is, before any URL encoding.
    return md5Hex(appId + text + salt + appKey);
}

QCoro::Task<TranslationResult> BaiduLyricTranslator::translate(QString text, TargetLanguage target)
{
    try {
        // The same salt must go into the signature and the query, so it is drawn once per request.
        const QString salt = randomString(6);
        HttpRequest request;
        QString origin = m_origin;
        // The path below starts with a slash, so trailing ones are cut; an origin ending in two
        // loses both.
        while (origin.endsWith(u'/'))
            origin.chop(1);
        request.url = QUrl(origin + u"/api/trans/vip/translate"_s);
        request.query = {{u"q"_s, text},
                         {u"from"_s, u"auto"_s},
                         {u"to"_s, baiduLanguage(target)},
                         {u"appid"_s, m_appId},
                         {u"salt"_s, salt},
                         {u"sign"_s, sign(m_appId, text, salt, m_appKey)}};
        request.responseType = HttpResponseType::bytes;
        const HttpResponse response = co_await generalHttpClient().send(std::move(request));
        // An empty result tells translateLyrics that there is no translation for this line.
        if (response.statusCode != 200)
            co_return TranslationResult{};
        co_return TranslationResult{baiduTranslation(response.body)};
    } catch (const std::exception &error) {
        logError(u"百度翻译请求异常："_s + errorText(error));
    }
    co_return TranslationResult{};
}

// Gives null when no service is chosen or when Baidu lacks its id or key. translateLyrics uses its
// translator without a null check, so callers have to test for this first.
std::unique_ptr<LyricTranslator> createLyricTranslator(const CustomApiSettings &settings)
{
    switch (settings.translationType) {
    case TranslationType::google:
        return std::make_unique<GoogleLyricTranslator>(settings.translationGoogleUrl);
    case TranslationType::baidu:
        if (isBlank(settings.translationAppId) || isBlank(settings.translationAppKey))
            return nullptr;
        return std::make_unique<BaiduLyricTranslator>(
            *settings.translationAppId, *settings.translationAppKey, settings.translationBaiduUrl);
    case TranslationType::none:
        break;
    }
    return nullptr;
}

QCoro::Task<QString> translateLyrics(TranslationOverlay overlay, QString lyric,
                                     TargetLanguage target, LyricTranslator *translator,
                                     TranslationCache *cache)
{
    const ParsedLrc parsed = parseLrc(lyric);
    // Without timed lines there is nothing to translate, and the text goes back exactly as it
    // came.
    if (parsed.second.isEmpty())
        co_return lyric;

    const QList<LrcTimeLines> &entries = parsed.second.entries();
    const qsizetype total = entries.size();
    // Index into entries: the translation of that time, when it has one.
    QHash<qsizetype, QString> translations;
    for (qsizetype i = 0; i < total; ++i) {
        const QStringList &texts = entries.at(i).texts;
        // Three or more texts at one time have no clear main line and translation, so they are
        // written back as they are.
        if (texts.size() >= 3)
            continue;
        // The second text at the same time is taken as an existing translation and no request is
        // made.
        if (texts.size() == 2) {
            translations.insert(i, texts.at(1));
            continue;
        }
        const QString line = texts.value(0);
        // A line that repeats, such as a chorus, is requested once and then answered from here.
        if (const auto cached = cache->constFind(line); cached != cache->cend()) {
            translations.insert(i, *cached);
            continue;
        }
        // Counts positions in the lyric, not requests: the third of 40 entries shows 3/40, or
        // 0.075, even when the first two were skipped.
        const qsizetype n = i + 1;
        if (overlay.showLoading)
            overlay.showLoading(double(n) / double(total),
                                QString::number(n) + u'/' + QString::number(total));
        // Caught inside the loop, so one failed line does not cost the lyric its other
        // translations.
        try {
            const TranslationResult result = co_await translator->translate(line, target);
            // A reply of several lines would put untimed lines into the lyric
            // and shift what follows onto the wrong times.
            if (result.text.contains(u'\n') || result.text.contains(u'\r'))
                badReply(u"译文的行数不对："_s + result.text.left(200));
            // An empty result is a failed request, not a translation.
            if (!isBlank(result.text) && result.text != line) {
                cache->insert(line, result.text);
                translations.insert(i, result.text);
            }
        } catch (const std::exception &error) {
            logError(u"歌词API异常："_s + errorText(error));
        }
    }
    if (overlay.close)
        overlay.close();

    // The lines the parser kept apart from the timed ones go first, without a tag.
    QStringList lines = parsed.first;
    // The order yields positions in `entries`, the same keys `translations` uses, so each
    // translation still meets its own line after sorting.
    for (const qsizetype position : parsed.second.ascendingOrder()) {
        const LrcTimeLines &entry = entries.at(position);
        const QString tag = lyricTimeTag(entry.timeMs);
        // With exactly two texts the second was put into `translations` above and is written from
        // there; counting it here would print it twice.
        const qsizetype mainCount = entry.texts.size() == 2 ? 1 : entry.texts.size();
        for (qsizetype k = 0; k < mainCount; ++k)
            lines.append(tag + entry.texts.at(k));
        // A translated entry at 1500 ms ends up as two lines that both start with "[00:01.500]",
        // the original first.
        if (const auto found = translations.constFind(position); found != translations.cend())
            lines.append(tag + *found);
    }
    co_return lines.join(u'\n');
}
