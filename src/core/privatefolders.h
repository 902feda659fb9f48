#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The library, the log, the preferences and the cache say what a person
// listens to and where their server is: nobody else on the machine reads them.
// The process creates everything private (main sets the file-creation mask);
// what an older run left readable is closed here.

// The app's own folders: preferences (config), data and cache.
QStringList appPrivateFolders();

// Each existing folder itself becomes 0700 at once, which already keeps
// others out of everything inside. A link is left alone.
void closeFoldersToOthers(const QStringList &folders);

struct OwnerOnlySweep {
    int changed = 0;      // folders and files whose mode was changed
    QStringList failures; // "path: reason"
};

// Walks each folder, never following a link: every folder inside becomes
// 0700 and every plain file 0600. Links, sockets and the like are left alone.
OwnerOnlySweep restrictToOwner(const QStringList &folders);

// restrictToOwner of the app's folders off the UI loop; logs what failed and,
// at debug level, "应用文件夹权限检查完毕，调整 N 项" at its end.
QCoro::Task<> restrictAppFoldersToOwner();
