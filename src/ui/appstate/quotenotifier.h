#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

// The quote the list footers show. Made, it starts one fetch; the fetch stores
// the quote and notifies. Of refreshes that overlap, the one started last
// decides: a slow fetch that was overtaken stores nothing.
class QuoteNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString quote READ quoteText NOTIFY changed)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY changed)
public:
    // The quote fetch (the library views provide it); none fetches nothing.
    using Refresher = QCoro::Task<> (*)(QPointer<QuoteNotifier> notifier);
    static void setRefresher(Refresher refresher);

    explicit QuoteNotifier(QObject *parent = nullptr);
    static QuoteNotifier *create(QQmlEngine *, QJSEngine *);

    const std::optional<QString> &quote() const { return m_quote; }
    QString quoteText() const { return m_quote.value_or(QString()); }
    bool hasQuote() const { return m_quote.has_value(); }
    // Stores the fetched quote (none when the fetch found none) and notifies.
    void setQuote(std::optional<QString> quote);
    // A refresh takes a ticket when it starts and hands it in with its quote;
    // a ticket that a later refresh has replaced changes nothing.
    quint64 beginRefresh() { return ++m_tickets; }
    void finishRefresh(quint64 ticket, std::optional<QString> quote);
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_quote;
    quint64 m_tickets = 0;
};
