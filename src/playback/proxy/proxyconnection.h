#pragma once

#include "proxyfetch.h"

#include <QByteArray>
#include <QFile>
#include <QObject>

#include <optional>

class ProxyServer;
class QTcpSocket;
class QTimer;
class UpstreamRequest;

// One request of the player: answered from the complete file, from the bytes
// of the running download as they arrive, or, for a range beyond them, from
// a range request of its own to the server. The answer never holds more than
// a few chunks in memory: the socket's backlog bounds what is read next.
class ClientConnection : public QObject {
    Q_OBJECT
public:
    ClientConnection(QTcpSocket *socket, ProxyServer *server);
    ~ClientConnection() override;

    // Still reading the request head: nothing of it has been answered.
    bool isAwaitingRequest() const { return m_mode == Mode::reading; }
    bool isOpen() const { return m_mode != Mode::done; }
    // Closes the connection without an answer.
    void close() { drop(); }

private:
    void onReadyRead();
    void handle(const QByteArray &head);
    void begin();
    void onFetchChanged();
    void decide();
    void serveFile(const QString &path);
    void tail(qint64 start, std::optional<qint64> end, int status);
    void relay(qint64 start, qint64 end);
    void pump();
    void pumpRelay();
    void sendHead(int status, qint64 start, std::optional<qint64> end, std::optional<qint64> total,
                  const QString &type);
    void writeBody(const QByteArray &data);
    void answer(const QByteArray &bytes);
    void finish();
    void drop();
    void releaseFetch();

    enum class Mode { reading, waiting, file, relay, done };

    QTcpSocket *m_socket;
    ProxyServer *m_server;
    QTimer *m_headTimer;
    Mode m_mode = Mode::reading;
    QByteArray m_head;
    bool m_headOnly = false;
    bool m_http11 = true;
    std::optional<QByteArray> m_range;
    ProxySource m_source;

    UpstreamFetch *m_fetch = nullptr; // held as a user while set
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_offset = 0;
    std::optional<qint64> m_end; // exclusive; none: until the download ends
    bool m_chunkedOut = false;

    UpstreamRequest *m_relay = nullptr;
    bool m_relayDone = false;
    qint64 m_skip = 0;
};
