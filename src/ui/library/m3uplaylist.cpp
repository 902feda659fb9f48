#include "m3uplaylist.h"

#include "core/logging.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isTrimmed(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// Trims white space and byte-order marks, so a "\r" left by a Windows line
// end and a mark at the start of the file both go.
QString trimmedLine(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmed(line.at(start)))
        ++start;
    while (end > start && isTrimmed(line.at(end - 1)))
        --end;
    return line.mid(start, end - start).toString();
}

// None for a line that names no display text.
std::optional<M3uEntry> entryOfInfoLine(const QString &line)
{
    static constexpr qsizetype prefixLength = 8; // "#EXTINF:"
    if (line.size() < prefixLength)
        return std::nullopt;
    const QStringList parts = line.mid(prefixLength).split(u',');
    if (parts.size() < 2)
        return std::nullopt;
    // Text after a second comma is not part of the display text.
    const QString &display = parts.at(1);
    M3uEntry entry;
    if (display.contains(u'-')) {
        const QStringList names = display.split(u'-');
        entry.artist = trimmedLine(names.at(0));
        entry.title = trimmedLine(names.at(1));
    } else {
        entry.title = display;
    }
    return entry;
}

// A field on one line of its own.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

M3uPlaylist parseM3uText(QByteArrayView bytes)
{
    const QString text = QString::fromUtf8(bytes);
    M3uPlaylist playlist;
    for (QStringView raw : QStringTokenizer(text, u'\n')) {
        const QString line = trimmedLine(raw);
        if (line.startsWith(u"#EXTINF"_s)) {
            if (std::optional<M3uEntry> entry = entryOfInfoLine(line))
                playlist.entries.append(std::move(*entry));
        } else if (line.startsWith(u"#PLAYLIST:"_s)) {
            playlist.name = line.mid(10);
            logDebug(u"m3u文件歌单名："_s + *playlist.name);
        } else if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        } else if (!playlist.entries.isEmpty()) {
            playlist.entries.last().path = line;
        }
    }
    logDebug(u"共解析到"_s + QString::number(playlist.entries.size()) + u"首歌曲"_s);
    return playlist;
}

M3uPlaylist parseM3uFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw M3uReadError(file.errorString().toStdString());
    // Read one byte past the limit: the size a file reports may not be what it gives.
    const QByteArray bytes = file.read(maxM3uFileBytes + 1);
    if (bytes.size() > maxM3uFileBytes)
        throw M3uReadError("playlist file too large");
    if (file.error() != QFileDevice::NoError)
        throw M3uReadError(file.errorString().toStdString());
    return parseM3uText(bytes);
}

QByteArray m3uPlaylistText(const QString &name, const QList<LibrarySong> &songs)
{
    QString text = u"#EXTM3U\n#PLAYLIST:"_s + oneLine(name);
    for (const LibrarySong &song : songs) {
        text += u"\n#EXTINF:"_s + QString::number(song.duration) + u',' +
                oneLine(song.artists.join(u'/')) + u" - "_s + oneLine(song.title);
        if (song.path && !song.path->isEmpty())
            text += u'\n' + oneLine(*song.path);
    }
    return text.toUtf8();
}

bool exportM3uPlaylist(const QString &name, const QString &filePath,
                       const QList<LibrarySong> &songs)
{
    QSaveFile file(filePath);
    const QByteArray bytes = m3uPlaylistText(name, songs);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        logError(u"导出歌单失败："_s + file.errorString());
        return false;
    }
    logInfo(u"歌单已导出到："_s + filePath);
    return true;
}
