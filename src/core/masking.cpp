#include "masking.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Subsonic token, salt and password, Audio Station session, Plex token,
// translation salt and signature, and the token and key forms other servers use.
const QStringList &secretQueryNames()
{
    static const QStringList names = {
        u"t"_s,      u"s"_s,     u"p"_s,       u"_sid"_s,   u"X-Plex-Token"_s, u"salt"_s,
        u"sign"_s,   u"token"_s, u"api_key"_s, u"apikey"_s, u"access_token"_s, u"password"_s,
        u"passwd"_s,
    };
    return names;
}

const QSet<QString> &secretHeaderNames()
{
    static const QSet<QString> names = {
        u"authorization"_s, u"x-nd-authorization"_s,   u"cookie"_s,
        u"x-plex-token"_s,  u"set-cookie"_s,           u"proxy-authorization"_s,
        u"x-emby-token"_s,  u"x-emby-authorization"_s, u"x-mediabrowser-token"_s,
    };
    return names;
}

const QRegularExpression &queryPattern()
{
    // A separator (plain or percent-encoded at any depth, so nested URL values
    // are caught), a secret name, "=" in either form, and the value up to the
    // next separator of the same kinds.
    static const QRegularExpression re = [] {
        QStringList escaped;
        for (const QString &name : secretQueryNames())
            escaped << QRegularExpression::escape(name);
        const QString sep = u"(?:[?&;]|%(?:25)*3[Ff]|%(?:25)*26)"_s;
        const QString eq = u"(?:=|%(?:25)*3[Dd])"_s;
        const QString value = u"(?:(?!%(?:25)*26)[^&#;\\s\"'<>])*"_s;
        return QRegularExpression(u"("_s + sep + u"(?:"_s + escaped.join(u'|') + u")"_s + eq +
                                      u")"_s + value,
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return re;
}

const QRegularExpression &userInfoPattern()
{
    static const QRegularExpression re(u"(//[^/@\\s:?#]*:)[^/@\\s?#]*@"_s);
    return re;
}

const QRegularExpression &quotedTokenPattern()
{
    // The MediaBrowser authorization text, should it reach a message.
    static const QRegularExpression re(u"(Token=)\"[^\"]*\""_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

bool isSecretQueryName(const QString &name)
{
    for (const QString &secret : secretQueryNames())
        if (secret.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isSecretHeaderName(const QString &name)
{
    return secretHeaderNames().contains(name.toLower());
}

bool isCredentialHeaderName(const QString &name)
{
    return isSecretHeaderName(name);
}

QString maskSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    out.replace(queryPattern(), u"\\1***"_s);
    out.replace(userInfoPattern(), u"\\1***@"_s);
    out.replace(quotedTokenPattern(), u"\\1\"***\""_s);
    return out;
}

QString maskSecrets(const QUrl &url)
{
    return maskSecrets(url.toString());
}

HeaderList maskSecrets(const HeaderList &headers)
{
    HeaderList out = headers;
    for (auto &[name, value] : out)
        if (isSecretHeaderName(name))
            value = QString::fromUtf16(kMaskedValue);
    return out;
}
