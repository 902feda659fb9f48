#pragma once

#include "servers/requestlog.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

// Header lines as the log page shows them: "name: value", the values of a
// name that repeats joined with ", " on the line of its first appearance.
QString httpHeaderLines(const HttpHeaders &headers);

// The log page's sections of one exchange, in their order, as {key, title,
// text, selectable}: address and method always, the headers, the code and the
// body only when the exchange has them.
QVariantList httpExchangeSections(const HttpExchangeRecord &record, bool chinese);

// The last exchange with the lyric service, as the page copied it: taken when
// the page is made and again on refresh, never following later exchanges.
class HttpLogPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
public:
    explicit HttpLogPageState(QObject *parent = nullptr);

    bool hasData() const { return m_record.has_value(); }
    QVariantList sections() const;
    const std::optional<HttpExchangeRecord> &record() const { return m_record; }

    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    std::optional<HttpExchangeRecord> m_record;
};
