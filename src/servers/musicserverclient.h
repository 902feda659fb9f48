#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class HttpClient;
class MusicServerSettings;

// Carries every request of every server connector and keeps the connected
// servers' sessions alive. One per process (AppRuntime::musicServerClient).
class MusicServerClient : public QObject {
    Q_OBJECT
public:
    explicit MusicServerClient(QObject *parent = nullptr);
    ~MusicServerClient() override;

    // The server HTTP client: 3 s connect timeout, the client's idle and size
    // limits, the exchange limit below, the kinds' interceptors.
    HttpClient *httpClient() const { return m_httpClient; }

    // The bound of one API exchange that sets no shorter one. A reply is at
    // most the client's size limit, so at any usable speed it arrives well
    // within this; a server that trickles a byte now and then does not hold
    // a login or a sync for ever. Streams and downloads use the general
    // client, which has no such bound.
    static constexpr int kApiExchangeLimitMs = 10 * 60 * 1000;
    // The attached registry, or none.
    MusicServerSettings *settings() const { return m_settings; }
    QTimer *keepAliveTimer() const { return m_keepAliveTimer; }

    // Takes the registry (it must outlive the attachment), makes every
    // server's connector and (re)starts the keep-alive.
    void attachServerSettings(MusicServerSettings &settings);
    void detachServerSettings();

    // Pings every connected server except Subsonic ones; waits for none of them.
    void keepAliveTick();
    // 60 s unless a test shortens it.
    void setKeepAliveInterval(int ms);
    int keepAliveInterval() const { return m_keepAliveIntervalMs; }

    // The time bound of probes, pings and logins: a line that takes the
    // connection and never answers is given up after it. Streams and
    // downloads have none.
    static int boundedRequestMs();
    static void setBoundedRequestMs(int ms);

private:
    HttpClient *m_httpClient;
    MusicServerSettings *m_settings = nullptr;
    QPointer<QTimer> m_keepAliveTimer;
    int m_keepAliveIntervalMs = 60 * 1000;
};
