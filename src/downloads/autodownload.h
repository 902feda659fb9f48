#pragma once

#include <QCoroTask>

// Queues the collections chosen for automatic download (the starred songs,
// the most played ones, playlists: TransformSettings::autoDownloadSongTypes)
// at the automatic-download quality; not on a mobile connection. What is
// downloaded or queued already is not queued again. Runs once per start of
// the home shell, after the first connection.
QCoro::Task<> autoDownload();
