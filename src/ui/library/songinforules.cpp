#include "songinforules.h"

#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/settings/customapisettingspagestate.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString songDurationText(int seconds)
{
    const int total = std::max(0, seconds);
    return u"%1:%2"_s.arg(total / 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
}

QString replayGainNumberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) &&
        !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

bool serverShowsReplayGain(std::optional<MusicServerType> type)
{
    return type == MusicServerType::navidrome || type == MusicServerType::plex;
}

QUrl songDetailUrl(const QString &address, QString path, const QString &pathReplacement)
{
    if (!pathReplacement.trimmed().isEmpty()) {
        const auto [pattern, replacement] = parsePathReplacement(pathReplacement);
        // An empty pattern would put the replacement between every letter.
        if (!pattern.isEmpty())
            path.replace(pattern, replacement);
    }
    // Form encoding: a blank as "+", everything but letters, digits and
    // "-._~" percent-encoded.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(path, " "));
    encoded.replace(u' ', u'+');
    const QString link =
        address + (address.contains(u'?') ? u'&' : u'?') + u"target=detail&path="_s + encoded;
    // Taken as typed: the encoded path must reach the service as it is.
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s))
        return {};
    return url;
}
