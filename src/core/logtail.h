#pragma once

#include <QString>

#include <optional>

// The newest day's log file in the log folder: the greatest name of the form
// "velloria-yyyy-MM-dd.log" among its regular files (sub-folders, links and
// other names are passed over). Empty when there is none.
QString latestLogFile(const QString &logDir);

// The end of a log file as the latest-log page shows it: the last `maxLines`
// lines, a closing line break ending the last line rather than starting one,
// read from at most the last `maxBytes` of the file (a line cut there is
// dropped), each line with its secrets masked, joined with "\n". None when
// the file cannot be read or is not UTF-8 text.
struct LogTail {
    QString text;
    qint64 bytesRead = 0;
};
std::optional<LogTail> readLogTail(const QString &path, int maxLines = 1000,
                                   qint64 maxBytes = 1024 * 1024);
