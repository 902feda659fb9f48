/*
 * Turns the last recorded HTTP exchange into titled rows for the log page. refresh replaces the
 * page's copy of the record, and sections builds the rows from that copy on each read, so new
 * exchange data appears only after a refresh. Headers are first folded into one line per name, and
 * parts the exchange lacks get no row.
 */
#include "httplogpagestate.h"

#include "core/localization.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QVariantMap section(const QString &key, const QString &title, const QString &text, bool selectable)
{
    return {{u"key"_s, key}, {u"title"_s, title}, {u"text"_s, text}, {u"selectable"_s, selectable}};
}

} // namespace

// Names match without regard to case and keep their first spelling and position: "Accept: a",
// "Host: h", "accept: b" become "Accept: a, b" and then "Host: h".
QString httpHeaderLines(const HttpHeaders &headers)
{
    QStringList names;
    QList<QStringList> values;
    for (const auto &[name, value] : headers) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            // Both lists grow together, so an index into names is also the index of that name's
            // values.
            names << name;
            values << QStringList();
            at = names.size() - 1;
        }
        values[at] << value;
    }
    QStringList lines;
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << names[i] + u": "_s + values[i].join(u", "_s);
    return lines.join(u'\n');
}

QVariantList httpExchangeSections(const HttpExchangeRecord &record, bool chinese)
{
    const auto pick = [chinese](const QString &zh, const QString &en) { return chinese ? zh : en; };
    QVariantList sections;
    sections << section(u"address"_s, pick(u"请求地址"_s, u"Request Address"_s), record.url, true);
    sections << section(u"method"_s, pick(u"请求方式"_s, u"Request Method"_s), record.method,
                        false);
    if (!record.requestHeaders.isEmpty())
        sections << section(u"requestHeaders"_s, pick(u"请求头"_s, u"Request Header"_s),
                            httpHeaderLines(record.requestHeaders), true);
    if (record.statusCode)
        sections << section(u"code"_s, pick(u"响应码"_s, u"Response Code"_s),
                            QString::number(*record.statusCode), false);
    if (record.responseHeaders && !record.responseHeaders->isEmpty())
        sections << section(u"responseHeaders"_s, pick(u"响应头"_s, u"Response Header"_s),
                            httpHeaderLines(*record.responseHeaders), true);
    // Tests only for presence, unlike the headers: a body that is present but empty still gets its
    // section.
    if (record.body)
        sections << section(u"body"_s, pick(u"响应体"_s, u"Response Body"_s), *record.body, true);
    return sections;
}

HttpLogPageState::HttpLogPageState(QObject *parent) : QObject(parent)
{
    refresh();
}

QVariantList HttpLogPageState::sections() const
{
    return m_record ? httpExchangeSections(*m_record, isChineseLocale()) : QVariantList();
}

void HttpLogPageState::refresh()
{
    const std::optional<HttpExchangeRecord> held = lastHttpExchange();
    // Cleared first, so that hasData turns false when no exchange is held.
    m_record.reset();
    if (held)
        m_record = copyHttpExchangeRecord(*held);
    Q_EMIT changed();
}
