/*
 * Stores the quote and starts fetches through an installed function. setRefresher has to run
 * before a notifier is made, or the refresh in the constructor does nothing.
 */
#include "quotenotifier.h"

#include "core/tasks.h"

using namespace Qt::StringLiterals;

namespace {
QuoteNotifier::Refresher g_refresher = nullptr;
}

void QuoteNotifier::setRefresher(Refresher refresher)
{
    g_refresher = refresher;
}

QuoteNotifier::QuoteNotifier(QObject *parent) : QObject(parent)
{
    refresh();
}

QuoteNotifier *QuoteNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new QuoteNotifier();
}

void QuoteNotifier::setQuote(std::optional<QString> quote)
{
    m_quote = std::move(quote);
    Q_EMIT changed();
}

void QuoteNotifier::finishRefresh(quint64 ticket, std::optional<QString> quote)
{
    // With tickets 1 and 2 handed out, m_tickets is 2, so a late result for ticket 1 is dropped.
    if (ticket == m_tickets)
        setQuote(std::move(quote));
}

void QuoteNotifier::refresh()
{
    if (g_refresher)
        fireAndForget(g_refresher(QPointer<QuoteNotifier>(this)), u"获取一言失败："_s);
}
