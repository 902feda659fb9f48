#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "servers/httptypes.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The running download task, posted on the app event bus whenever its status
// or byte counts change (the downloads page follows it).
struct DownloadTaskEvent : AppEvent {
    explicit DownloadTaskEvent(DownloadTask t) : task(std::move(t)) {}
    DownloadTask task;
};

// The attempts of the length probe, one kProbeInterval apart.
inline constexpr int kProbeAttempts = 30;
inline constexpr std::chrono::milliseconds kProbeInterval{1000};

// Waits between two probes; a timer unless a test puts its clock in place.
using DownloadProbeWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
void setDownloadProbeWait(DownloadProbeWait wait);

// Downloads `task->downloadUrl` (the server's stream) into `path`. With `probe`,
// first asks for the length with HEAD, up to kProbeAttempts times while the
// server is still preparing a transcoded stream, and takes a redirect's target
// as the address. The body goes to `path` + ".part", which becomes `path` by
// an atomic rename only after a 200 answer whose content type is no text
// (error documents of APIs that answer errors with 200 are XML or JSON) and
// whose size is the one announced; otherwise nothing is left behind. The
// headers go only to the origin of the address first given: a redirect
// elsewhere, followed or probed, never carries the server's credentials.
// Updates the task's address and byte counts and posts it. Never fails: a
// failure, a cancellation through `token` included, is logged and gives false.
QCoro::Task<bool> downloadSongFile(std::shared_ptr<HttpCancelToken> token, HttpHeaders headers,
                                   QString path, std::shared_ptr<DownloadTask> task, bool probe);

// True for the content types of documents (text, JSON, XML) rather than audio.
bool isDocumentContentType(const QString &contentType);
