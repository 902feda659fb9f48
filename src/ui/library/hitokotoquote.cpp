/*
 * Fetches one short quote over HTTP and hands it to the notifier. refreshHitokotoQuote takes a
 * ticket from the notifier, awaits fetchHitokotoQuote and gives the ticket back with the text or
 * none. A failed request or an unusable reply becomes none on the way, so the notifier needs no
 * error path of its own.
 */
#include "hitokotoquote.h"

#include "core/appsettings.h"
#include "servers/httpclient.h"
#include "servers/outsideservices.h"
#include "servers/requestlog.h"
#include "ui/appstate/quotenotifier.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> fetchHitokotoQuote(QStringList categories)
{
    const OutsideServices &services = OutsideServices::instance();
    HttpRequest request;
    request.url = QUrl(services.quoteService);
    if (categories.isEmpty())
        categories << QString();
    for (const QString &code : std::as_const(categories))
        request.query.append(qMakePair(u"c"_s, code));
    request.query.append(qMakePair(u"encode"_s, u"json"_s));
    request.query.append(qMakePair(u"charset"_s, u"utf-8"_s));
    request.query.append(qMakePair(u"max_length"_s, u"15"_s));
    // Decoded here, whatever content type the service declares.
    request.responseType = HttpResponseType::bytes;
    request.timeoutMs = services.quoteTimeoutMs;
    try {
        const HttpResponse response = co_await generalHttpClient().send(std::move(request));
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        // Malformed JSON parses to a null document, so this test refuses broken text as well as
        // arrays.
        if (!document.isObject())
            co_return std::nullopt;
        // A missing key gives an undefined value, which isString refuses too.
        const QJsonValue quote = document.object().value(u"hitokoto"_s);
        if (!quote.isString())
            co_return std::nullopt;
        co_return quote.toString();
    } catch (...) {
        // The footer falls back to the list-ending tip; nobody is told.
    }
    co_return std::nullopt;
}

QCoro::Task<> refreshHitokotoQuote(QPointer<QuoteNotifier> notifier)
{
    if (!notifier)
        co_return;
    const quint64 ticket = notifier->beginRefresh();
    std::optional<QStringList> categories;
    if (AppSettings::isLoaded())
        categories = AppSettings::customContent().hitokotoForList;
    std::optional<QString> quote;
    // Without loaded settings or a category list no request is sent; an empty list still asks.
    if (categories)
        quote = co_await fetchHitokotoQuote(*categories);
    // The notifier may have been destroyed during the wait, which clears the QPointer.
    if (notifier)
        notifier->finishRefresh(ticket, std::move(quote));
}
