/*
 * Builds the fields of a login request for each server type as an ordered list of key and value
 * pairs, which can then be turned into form parameters or JSON. loginRequestBody fills the list;
 * the lookups scan it from the start and compare keys case-sensitively.
 */
#include "loginrequestbody.h"

#include "servers/serverconfig.h"

using namespace Qt::StringLiterals;

QStringList LoginRequestBody::keys() const
{
    QStringList out;
    for (const auto &entry : entries)
        out.append(entry.first);
    return out;
}

bool LoginRequestBody::contains(const QString &key) const
{
    return keys().contains(key);
}

QVariant LoginRequestBody::value(const QString &key) const
{
    for (const auto &entry : entries)
        if (entry.first == key)
            return entry.second;
    // An absent key gives an invalid QVariant; contains() tells it apart from a stored empty
    // value.
    return {};
}

QueryParams LoginRequestBody::toForm() const
{
    QueryParams form;
    // Form values are all text, so the boolean true of rememberMe goes out as "true"; toJson keeps
    // it a boolean. The form also keeps the order of the entries, which a QJsonObject does not.
    for (const auto &entry : entries)
        form.append({entry.first, entry.second.toString()});
    return form;
}

QJsonObject LoginRequestBody::toJson() const
{
    QJsonObject json;
    for (const auto &entry : entries)
        json.insert(entry.first, QJsonValue::fromVariant(entry.second));
    return json;
}

LoginRequestBody loginRequestBody(const ServerCredential &credential, MusicServerType kind)
{
    LoginRequestBody body;
    // Appends without looking for an existing key, so each branch must add a key once.
    auto add = [&body](const QString &key, const QVariant &value) {
        body.entries.append({key, value});
    };
    switch (kind) {
    case MusicServerType::audioStation:
        add(u"account"_s, credential.username);
        // After a two-factor demand the server wants its token back in place of the password.
        add(u"passwd"_s, credential.token.value_or(credential.password));
        add(u"api"_s, u"SYNO.API.Auth"_s);
        add(u"session"_s, u"audiostation"_s);
        add(u"version"_s, u"6"_s);
        add(u"method"_s, u"login"_s);
        // The two fields go together, and only when a code was entered.
        if (credential.otpCode) {
            add(u"otp_code"_s, *credential.otpCode);
            add(u"enable_device_token"_s, u"yes"_s);
        }
        if (credential.audioStationToken && credential.audioStationToken->did)
            add(u"device_id"_s, *credential.audioStationToken->did);
        break;
    case MusicServerType::plex:
        add(u"login"_s, credential.username);
        add(u"password"_s, credential.password);
        add(u"rememberMe"_s, true);
        if (credential.otpCode)
            add(u"verificationCode"_s, *credential.otpCode);
        break;
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
        add(u"username"_s, credential.username);
        add(u"password"_s, credential.password);
        break;
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        // The capitals matter: value("username") finds nothing in this body.
        add(u"Username"_s, credential.username);
        add(u"Pw"_s, credential.password);
        break;
    }
    return body;
}
