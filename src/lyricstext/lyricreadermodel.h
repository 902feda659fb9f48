#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>

// One timed line of a lyric as the lyric views show it.
struct LyricReaderLine {
    QString mainText;
    QString translationText; // "" when the translation has no line at this time
    qint64 startMs = 0;
    // The next line's start; the last line never ends.
    qint64 endMs = std::numeric_limits<qint64>::max();
    bool operator==(const LyricReaderLine &) const = default;
};

// The timed lines of a main LRC text in ascending time, each with the
// translation text's line of the same time. The lyric panel, the overlay and
// the current-line tracker read it. Copies share their lines.
class LyricReaderModel {
public:
    LyricReaderModel() = default;
    // Texts as splitLyricTranslation writes them; header lines have no time
    // and no place here, and an empty line text is kept as " ".
    LyricReaderModel(const QString &mainText, const QString &translationText);

    const QList<LyricReaderLine> &lines() const;
    qsizetype size() const { return m_data ? m_data->lines.size() : 0; }
    bool isEmpty() const { return size() == 0; }
    const LyricReaderLine &line(qsizetype index) const { return m_data->lines[index]; }

    // The index of the line whose [start, end) holds the position: the last
    // line past the end, 0 before the first line, -1 without lines. A binary
    // search over the start times.
    qsizetype indexAt(qint64 positionMs) const;

private:
    struct Data {
        QList<LyricReaderLine> lines;
        QList<qint64> starts; // apart from the lines, so the search stays in cache
    };
    std::shared_ptr<const Data> m_data;
};

// The model of a parsed lyric pair [main, translation]; none or a short list
// gives "" for what is missing.
LyricReaderModel buildLyricReaderModel(const std::optional<QStringList> &parsedLyrics);

inline qsizetype lineIndexAt(const LyricReaderModel &model, qint64 positionMs)
{
    return model.indexAt(positionMs);
}
