#pragma once

#include "core/enums.h"
#include "servers/httptypes.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class ServerCredential;

// The sign-in form of a kind, in the order its entries are sent. Audio Station
// sends it as a form body, the other kinds as JSON.
struct LoginRequestBody {
    QList<QPair<QString, QVariant>> entries;

    QStringList keys() const;
    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    QueryParams toForm() const;
    QJsonObject toJson() const;
};

LoginRequestBody loginRequestBody(const ServerCredential &credential, MusicServerType kind);
