/*
 * Brings a chosen picture into the background folder and clears that folder of files no longer
 * kept. An import proves that the source decodes as a picture, copies it to a temporary file in
 * the folder, and renames that to the first free name counted up from the given time. Pruning
 * compares canonical paths and reports only what it really deleted.
 */
#include "backgroundimages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// Enough tries for a burst of imports in one millisecond or a clock that
// stepped back over earlier names.
constexpr int maxNameTries = 1000;

bool copyInto(QFile &source, QTemporaryFile &target)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 read = source.read(buffer, sizeof buffer);
        if (read < 0)
            return false;
        // Zero means the end of the source. Buffered bytes may still fail to reach the disk, so
        // the result of flush() decides success.
        if (read == 0)
            return target.flush();
        if (target.write(buffer, read) != read)
            return false;
    }
}

} // namespace

BackgroundImport importBackgroundImage(const QString &source, const QString &folder, qint64 nowMs)
{
    BackgroundImport result;
    const QFileInfo info(source);
    if (!info.isFile())
        return result;
    QImageReader reader(source);
    // The content decides, not the suffix, which can mislead: imported copies end in .jpg whatever
    // their format.
    reader.setDecideFormatFromContent(true);
    if (reader.read().isNull()) {
        result.notAPicture = true;
        return result;
    }
    if (!QDir().mkpath(folder))
        return result;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return result;
    // Created in the target folder so that the rename stays within one directory. Until
    // auto-remove is switched off, every early return deletes it through the destructor.
    QTemporaryFile partial(QDir(folder).filePath(u".import-XXXXXX"_s));
    if (!partial.open() || !copyInto(in, partial))
        return result;
    partial.close();
    const QDir dir(folder);
    for (int i = 0; i < maxNameTries; ++i) {
        const QString target = dir.filePath(QString::number(nowMs + i) + u".jpg"_s);
        // exists() follows links and is false for a dangling one, so links are asked about
        // separately. With 1000.jpg and 1001.jpg taken, a time of 1000 gives 1002.jpg.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // Qt's rename refuses an existing target, so a copy never replaces one.
        if (partial.rename(target)) {
            // The object follows its file through the rename, so without this its destructor would
            // delete the finished copy.
            partial.setAutoRemove(false);
            result.path = target;
            return result;
        }
    }
    return result;
}

QStringList pruneBackgroundFolder(const QString &folder, const QStringList &keep)
{
    QStringList kept;
    for (const QString &path : keep) {
        // Empty for a path that does not exist, which then protects nothing.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            kept << canonical;
    }
    QStringList deleted;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isFile() follows links, so the link test is needed to leave a link to a file alone.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (kept.contains(entry.canonicalFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            deleted << entry.absoluteFilePath();
    }
    return deleted;
}
