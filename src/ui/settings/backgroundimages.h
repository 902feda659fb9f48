#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Imports a picked picture into the background folder: checks that it is a
// picture, copies its bytes under a name of the milliseconds since the epoch
// and ".jpg" (whatever the picture's format), and gives the copy's path. The
// copy is written beside its place and renamed into it once complete, never
// over a file that is there: a later free millisecond is taken instead.
// None, with nothing left in the folder, when the source is no regular file,
// does not read as a picture, or the copy fails. Blocking: run it off the loop.
struct BackgroundImport {
    std::optional<QString> path;
    bool notAPicture = false;
};
BackgroundImport importBackgroundImage(const QString &source, const QString &folder, qint64 nowMs);

// Deletes every regular file of the folder that is neither of the kept paths,
// compared as canonical paths, so another spelling of a kept path keeps it.
// Links and folders stay; no link is followed. Gives the deleted paths.
QStringList pruneBackgroundFolder(const QString &folder, const QStringList &keep);
