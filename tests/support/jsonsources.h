#pragma once

// The two sources the mappers read: an item of a page parsed by JsonReply, as
// the list reads give it, and the same item as a QJsonObject, as the single
// reads on the loop give it. A mapping must come out the same from both.

#include "recordfields.h"
#include "servers/httptypes.h"
#include "servers/jsonview.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <exception>

// A successful answer carrying `body` as JSON.
inline HttpResponse
jsonAnswer(QByteArray body, QString contentType = QStringLiteral("application/json; charset=utf-8"))
{
    HttpResponse response;
    response.statusCode = 200;
    response.request.responseType = HttpResponseType::jsonByCaller;
    response.headers = {{QStringLiteral("Content-Type"), contentType}};
    response.body = std::move(body);
    return response;
}

// What a mapping gave: every field of the record, or the failure's text.
template <typename Map> QString mappingOutcome(Map &&map)
{
    try {
        return RecordFields::of(map()).join(u'\n');
    } catch (const std::exception &e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// What `map` gives (the mappingOutcome of each mapper) for an object's text
// read both ways; a difference fails the test.
template <typename Map> void expectAlikeFromBothSources(const QByteArray &objectText, Map &&map)
{
    const JsonReply reply(jsonAnswer(objectText));
    QVERIFY2(reply.root().isObject(), objectText.constData());
    const QJsonObject decoded = QJsonDocument::fromJson(objectText).object();
    QCOMPARE(map(reply.root()), map(JsonView(decoded)));
}

// The ids a list read gave, joined, or its failure's text.
template <typename Record>
QString listOutcome(const std::exception_ptr &failure, const std::optional<QList<Record>> &rows)
{
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
    }
    QStringList ids;
    for (const Record &row : *rows)
        ids << row.id;
    return ids.join(u',');
}

// `outcome` (a listOutcome) is `expected`: the same ids, or a failure whose text holds
// what follows "failed: " in `expected`.
inline bool outcomeIs(const QString &outcome, const QString &expected)
{
    const QString failed = QStringLiteral("failed: ");
    if (!expected.startsWith(failed))
        return outcome == expected;
    return outcome.startsWith(failed) && outcome.contains(expected.mid(failed.size()));
}
