/*
 * Builds the request URL and the stream parameters as plain values, sending nothing itself; the
 * quality chosen for a stream decides both its bit rate and, for the original, its format.
 */
#include "subsonicrest.h"

#include "servers/musicserverapi.h"

using namespace Qt::StringLiterals;

namespace {

QString maxBitRateFor(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin:
        return u"0"_s;
    case AudioQuality::high:
        return u"320"_s;
    case AudioQuality::standard:
        return u"192"_s;
    case AudioQuality::low:
        return u"128"_s;
    case AudioQuality::higher:
        return u"256"_s;
    case AudioQuality::unknown:
        break;
    }
    // An unknown quality ends up here and gets the same 192 as standard.
    return u"192"_s;
}

} // namespace

QString subsonicRestUrl(const MusicServerApi &api, const QString &method, const QueryParams &query)
{
    return currentHostUrl(api) + u"rest/"_s + method + u'?' +
           QString::fromLatin1(encodeQuery(query));
}

QueryParams subsonicStreamParams(const QString &songId, AudioFormat format, AudioQuality quality)
{
    // Either argument set to origin is enough for "raw", but maxBitRate still follows quality
    // alone: format origin with quality high gives "raw" and "320".
    const QString formatName = quality == AudioQuality::origin || format == AudioFormat::origin
                                   ? u"raw"_s
                                   : enumName(format);
    return {
        {u"id"_s, songId}, {u"format"_s, formatName}, {u"maxBitRate"_s, maxBitRateFor(quality)}};
}
