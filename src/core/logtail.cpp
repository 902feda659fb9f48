#include "logtail.h"

#include "masking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

QString latestLogFile(const QString &logDir)
{
    static const QRegularExpression dailyName(u"^velloria-\\d{4}-\\d{2}-\\d{2}\\.log$"_s);
    const QDir dir(logDir);
    QString newest;
    // Names only: a link or folder that looks like a log is never read.
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (!entry.isFile() || entry.isSymLink() || !dailyName.match(entry.fileName()).hasMatch())
            continue;
        if (entry.fileName() > QFileInfo(newest).fileName())
            newest = entry.absoluteFilePath();
    }
    return newest;
}

std::optional<LogTail> readLogTail(const QString &path, int maxLines, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 start = std::max<qint64>(0, size - maxBytes);
    if (start > 0 && !file.seek(start))
        return std::nullopt;
    QByteArray bytes = file.read(size - start);
    LogTail tail;
    tail.bytesRead = bytes.size();
    if (start > 0) {
        // The first line began before the part read: it goes whole, and with
        // it a character the cut may have split.
        const qsizetype lineEnd = bytes.indexOf('\n');
        bytes = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
    }
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // Only the lines shown are decoded and masked: from the line break
    // before the first of them on.
    qsizetype cut = -1;
    int counted = 0;
    for (qsizetype end = bytes.size(); end > 0;) {
        const qsizetype lineBreak = bytes.lastIndexOf('\n', end - 1);
        if (lineBreak < 0)
            break;
        if (++counted == maxLines) {
            cut = lineBreak;
            break;
        }
        end = lineBreak;
    }
    const QByteArray shown = cut < 0 ? bytes : bytes.mid(cut + 1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(shown);
    if (utf8.hasError())
        return std::nullopt;
    QStringList masked;
    for (const QString &line : text.split(u'\n'))
        masked << maskSecrets(line);
    tail.text = masked.join(u'\n');
    return tail;
}
