#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <string_view>

// Walks of the app's folders, meant for worker threads: plain file-system
// calls, no Qt object. A symbolic link is never followed: a linked file is not
// listed, a linked folder is not entered, and neither is ever deleted.

struct WalkedFile {
    QString path; // the folder given, joined with the names below it
    qint64 size = 0;
    qint64 modifiedNs = 0; // last modification, nanoseconds since the epoch
};

// Tells by its name (the system's bytes) whether a file is wanted at all.
using FileNameFilter = bool (*)(std::string_view name);

// The plain files in `folder`, and with `recursive` those of every folder
// below it except the folders in `prune` (and what lies in them), keeping
// only the names `wanted` accepts when one is given. A missing or linked
// folder gives none; parts that cannot be read are passed over.
QList<WalkedFile> walkFiles(const QString &folder, bool recursive, const QStringList &prune = {},
                            FileNameFilter wanted = nullptr);

// Removes a plain file: true when one was removed. A link or a folder is left
// alone and a file already gone is no failure (both false, `failure` empty);
// otherwise `failure` says what went wrong.
bool removePlainFile(const QString &path, QString &failure);

// `path` lies below `folder` (both in the same spelling, as walkFiles gives them).
bool isBelow(const QString &path, const QString &folder);
