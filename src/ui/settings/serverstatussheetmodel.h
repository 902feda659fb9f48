#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

class ServerConfig;

// What the server status sheet shows, as read at one moment.
struct ServerStatusTexts {
    QString title;
    QString status;
    QString version;
    QString scanTime;
    QString updatedTime;
    bool operator==(const ServerStatusTexts &) const = default;
};

// The sheet's texts for the current server (none without one) and the end
// of the last library sync, worded against `now`.
ServerStatusTexts serverStatusTexts(const ServerConfig *server,
                                    const std::optional<QDateTime> &lastFetched,
                                    const QDateTime &now, bool chinese);

// The server status sheet's texts, read once when the sheet is made: a scan
// that starts or ends while it is open shows at the next opening.
class ServerStatusSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString status READ status CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString scanTime READ scanTime CONSTANT)
    Q_PROPERTY(QString updatedTime READ updatedTime CONSTANT)
public:
    explicit ServerStatusSheetModel(QObject *parent = nullptr);

    QString title() const { return m_texts.title; }
    QString status() const { return m_texts.status; }
    QString version() const { return m_texts.version; }
    QString scanTime() const { return m_texts.scanTime; }
    QString updatedTime() const { return m_texts.updatedTime; }

private:
    ServerStatusTexts m_texts;
};
