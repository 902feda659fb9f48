/*
 * Turns the main and translation texts into one flat list of lines in ascending time, and finds
 * the line for a given position. Translations are matched to lines by equal start time. Without
 * timed lines no data is built, and lines() gives a shared empty list.
 */
#include "lyricreadermodel.h"

#include "lrctext.h"

#include <algorithm>

LyricReaderModel::LyricReaderModel(const QString &mainText, const QString &translationText)
{
    // The texts were written by the lyric split, which already applied the
    // empty-line choice: read them as they stand.
    const ParsedLrc main = parseLrc(mainText, false);
    if (main.second.isEmpty())
        return;
    const ParsedLrc translation = parseLrc(translationText, false);
    auto data = std::make_shared<Data>();
    const QList<LrcTimeLines> &entries = main.second.entries();
    for (const qsizetype position : main.second.ascendingOrder()) {
        const LrcTimeLines &entry = entries[position];
        const QStringList translated = translation.second.textsAt(entry.timeMs);
        const QString translationLine = translated.isEmpty() ? QString() : translated.first();
        for (const QString &text : entry.texts) {
            // A line ends where the next begins, so its end is filled in when the next one
            // arrives; the last line gets none here.
            if (!data->lines.isEmpty())
                data->lines.last().endMs = entry.timeMs;
            data->lines.append({text, translationLine, entry.timeMs});
            data->starts.append(entry.timeMs);
        }
    }
    m_data = std::move(data);
}

const QList<LyricReaderLine> &LyricReaderModel::lines() const
{
    static const QList<LyricReaderLine> none;
    return m_data ? m_data->lines : none;
}

qsizetype LyricReaderModel::indexAt(qint64 positionMs) const
{
    if (isEmpty())
        return -1;
    const QList<qint64> &starts = m_data->starts;
    // Lines that share a start have empty ranges but the last: it holds the time.
    const auto after = std::upper_bound(starts.cbegin(), starts.cend(), positionMs);
    // With starts 1000, 1000 and 3000, position 1500 gives index 1 and 3000 gives 2. Position 500,
    // before the first line, gives 0.
    return after == starts.cbegin() ? 0 : (after - starts.cbegin()) - 1;
}

LyricReaderModel buildLyricReaderModel(const std::optional<QStringList> &parsedLyrics)
{
    if (!parsedLyrics)
        return {};
    // value() gives an empty string past the end of the list, so a list without a translation
    // still works.
    return LyricReaderModel(parsedLyrics->value(0), parsedLyrics->value(1));
}
