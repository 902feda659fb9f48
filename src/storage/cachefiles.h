#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A failure of the storage layer (a file or folder that could not be removed or made).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deletes the plain files under "vo_caches"/<name> of the cache root, one name
// after the other, except the files at `keepPaths` (a playing stream keeps its
// file and the companions the proxy writes beside it). A missing folder is
// passed over; a file that cannot be deleted is logged and skipped. Symbolic
// links are never followed and never deleted.
QCoro::Task<> deleteCachedFiles(QStringList names, QStringList keepPaths = {});

// Deletes every file of the audio cache, the image cache and the music folder;
// gives the number deleted. Fails with StorageError at the first file that
// cannot be deleted. Symbolic links are never followed and never deleted.
QCoro::Task<int> deleteAllAudioFiles();

// When `path` exists: removes it with everything in it (a link is removed itself,
// its target left alone) and creates it again, empty. Fails with StorageError.
QCoro::Task<> recreateEmptyFolder(QString path);

// Gives a login's library reset (servers/loginflow.h) its steps on disk:
// every audio file deleted, then the song and cover caches and the download
// folder emptied. Once, at start-up.
void installLoginFileSteps();
