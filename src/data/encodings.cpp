/*
 * Turns values into the text the library's columns hold and reads that text back: slash lists,
 * times and sort keys. timeText and recordTimeText share formatTime and differ only in the
 * separator, while parseTimeText walks its input with a Scanner and accepts more forms than
 * formatTime writes. sortKey first tries asciiSortKey, which measures and writes the key itself,
 * and falls back to padding, pinyin and lower-casing for other text. Both routes must yield the
 * same key for the same text, or rows would sort apart. Nothing here keeps state between calls.
 */
#include "encodings.h"

#include "pinyin.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Both padding routes use this width. With it "2" becomes 0000000002 and "10" becomes 0000000010,
// so 2 sorts before 10 as text.
constexpr int kPaddedDigits = 10;

// Collects the digits last to first and then writes them out reversed, so 5 at width 2 gives "05".
// The sign is dropped, so a caller with a negative value writes it first. The width must stay
// within the 16 characters of the buffer.
void appendNumber(QString &out, int value, int width)
{
    char buffer[16];
    int n = 0;
    unsigned v = unsigned(value < 0 ? -value : value);
    // Runs at least once, so that zero still yields a digit.
    do {
        buffer[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width)
        buffer[n++] = '0';
    while (n)
        out.append(QLatin1Char(buffer[--n]));
}

void appendYear(QString &out, int year)
{
    // Years beyond four digits take a sign and six digits, as ISO-8601 extends them.
    if (year >= 0 && year <= 9999) {
        appendNumber(out, year, 4);
        return;
    }
    // Year -44 becomes "-000044" and 12024 becomes "+012024"; parseTimeText relies on the sign to
    // expect six digits.
    out.append(year < 0 ? u'-' : u'+');
    appendNumber(out, year, 6);
}

QString formatTime(const QDateTime &time, QChar separator)
{
    if (!time.isValid())
        return QString(u""_s);
    const bool utc = time.timeSpec() == Qt::UTC;
    // The text can mark only UTC, so a time with another offset or zone is converted to local time
    // first; its clock would otherwise be read back as local.
    const QDateTime shown = utc || time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    const QDate d = shown.date();
    const QTime t = shown.time();
    QString out;
    // The longest usual form, with a signed six-digit year and "Z", takes 27 characters.
    out.reserve(28);
    appendYear(out, d.year());
    out.append(u'-');
    appendNumber(out, d.month(), 2);
    out.append(u'-');
    appendNumber(out, d.day(), 2);
    out.append(separator);
    appendNumber(out, t.hour(), 2);
    out.append(u':');
    appendNumber(out, t.minute(), 2);
    out.append(u':');
    appendNumber(out, t.second(), 2);
    out.append(u'.');
    appendNumber(out, t.msec(), 3);
    // QDateTime holds no microseconds, so the three further digits never appear.
    if (utc)
        out.append(u'Z');
    return out;
}

// A small cursor over the text being parsed.
struct Scanner {
    QStringView text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    // Past the end this gives a null character, so accept and the sign tests need no end check of
    // their own.
    QChar peek() const { return atEnd() ? QChar() : text[at]; }
    bool accept(QChar c)
    {
        if (peek() != c)
            return false;
        ++at;
        return true;
    }
    // Only ASCII digits count, because digits() gets the value by subtracting '0'.
    bool isDigit() const { return !atEnd() && text[at] >= u'0' && text[at] <= u'9'; }
    // Exactly `count` digits.
    bool digits(int count, int &value)
    {
        // On failure the cursor stays behind the digits already taken, so a caller has to give up
        // rather than try another form.
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit())
                return false;
            value = value * 10 + (text[at++].unicode() - u'0');
        }
        return true;
    }
};

} // namespace

QString slashListText(const QStringList &items)
{
    if (items.isEmpty())
        return QStringLiteral("//");
    // Written once into its full size: two of these go with every song stored.
    qsizetype size = 1;
    // One slash leads and one follows each item: A and B need 1 + 2 + 2 = 5 characters.
    for (const QString &item : items)
        size += item.size() + 1;
    QString text;
    text.reserve(size);
    text.append(u'/');
    for (const QString &item : items) {
        text.append(item);
        text.append(u'/');
    }
    return text;
}

QVariant slashListOrNull(const QStringList &items)
{
    // An empty list must not be stored as "//", since parseSlashList would read that back as one
    // empty item.
    return items.isEmpty() ? QVariant() : QVariant(slashListText(items));
}

QStringList parseSlashList(const std::optional<QString> &text)
{
    if (!text)
        return {};
    // Drops the first and last characters without looking at them; a text shorter than two
    // characters is split whole.
    const QStringView inner =
        text->size() >= 2 ? QStringView(*text).sliced(1, text->size() - 2) : QStringView(*text);
    // Every song read parses three of these, most of one name: no list of
    // views in between, and the result sized once.
    QStringList items;
    items.reserve(inner.count(u'/') + 1);
    for (qsizetype from = 0;;) {
        const qsizetype slash = inner.indexOf(u'/', from);
        const qsizetype end = slash < 0 ? inner.size() : slash;
        items.append(inner.sliced(from, end - from).toString());
        if (slash < 0)
            return items;
        // This may equal the size of the view after a final slash, in which case the next round
        // adds an empty last item.
        from = slash + 1;
    }
}

QString timeText(const QDateTime &time)
{
    return formatTime(time, u'T');
}

QVariant timeTextOrNull(const std::optional<QDateTime> &time)
{
    return time && time->isValid() ? QVariant(timeText(*time)) : QVariant();
}

// Reads date, clock and offset from left to right, and any part that does not fit ends the parse
// with none. The result is in local time even when the text names an offset.
std::optional<QDateTime> parseTimeText(QStringView text)
{
    Scanner s{text};
    if (s.text.isEmpty())
        return std::nullopt;

    // Date: [+-]YYYY[YY]-MM-DD or the basic form YYYYMMDD.
    int sign = 1;
    bool extendedYear = false;
    if (s.peek() == u'+' || s.peek() == u'-') {
        sign = s.peek() == u'-' ? -1 : 1;
        extendedYear = true;
        ++s.at;
    }
    int year = 0;
    if (!s.digits(extendedYear ? 6 : 4, year))
        return std::nullopt;
    year *= sign;
    // The first dash fixes the form: "2024-05-01" and "20240501" pass, "2024-0501" does not.
    const bool extended = s.accept(u'-');
    int month = 0, day = 0;
    if (!s.digits(2, month) || (extended && !s.accept(u'-')) || !s.digits(2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    // Refuses days such as 2024-02-30, and year 0, which QDate does not have.
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // Without a separator the clock stays at 00:00, so a date alone means the start of that day.
    if (s.accept(u'T') || s.accept(u't') || s.accept(u' ')) {
        if (!s.digits(2, hour))
            return std::nullopt;
        const bool colons = s.accept(u':');
        if (s.isDigit()) {
            if (!s.digits(2, minute))
                return std::nullopt;
            // The colon after the hour decides here too: the colon form consumes another colon,
            // the basic form only looks for a digit. Mixed texts such as "13:4510" leave
            // characters over and fail at the end check.
            if ((colons ? s.accept(u':') : s.isDigit())) {
                if (!s.digits(2, second))
                    return std::nullopt;
                if (s.accept(u'.') || s.accept(u',')) {
                    if (!s.isDigit())
                        return std::nullopt;
                    // Digits past the milliseconds are dropped: QDateTime keeps no more.
                    int scale = 100;
                    while (s.isDigit()) {
                        // The scale runs 100, 10, 1, 0: ".5" gives 500 and ".1234" gives 123.
                        millisecond += (s.text[s.at++].unicode() - u'0') * scale;
                        scale /= 10;
                    }
                }
            }
        } else if (colons) {
            return std::nullopt;
        }
    }

    // Stays empty when the text names no offset, which makes the clock local time.
    std::optional<int> offsetSeconds;
    if (s.accept(u'Z') || s.accept(u'z')) {
        offsetSeconds = 0;
    } else if (s.peek() == u'+' || s.peek() == u'-') {
        const int offsetSign = s.peek() == u'-' ? -1 : 1;
        ++s.at;
        int oh = 0, om = 0;
        if (!s.digits(2, oh))
            return std::nullopt;
        s.accept(u':');
        if (s.isDigit() && !s.digits(2, om))
            return std::nullopt;
        if (oh > 23 || om > 59)
            return std::nullopt;
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds.
        offsetSeconds = offsetSign * (oh * 3600 + om * 60);
    }
    if (!s.atEnd())
        return std::nullopt;

    // 24:00 is the end of the day, the next day's start.
    QDate day0 = date;
    // 2024-12-31T24:00 becomes 2025-01-01T00:00. Anything later, such as 24:00:01, keeps hour 24
    // and fails the QTime check below.
    if (hour == 24 && minute == 0 && second == 0 && millisecond == 0) {
        hour = 0;
        day0 = date.addDays(1);
    }
    const QTime clock(hour, minute, second, millisecond);
    if (!clock.isValid())
        return std::nullopt;
    if (!offsetSeconds)
        return QDateTime(day0, clock, Qt::LocalTime);
    QDateTime utc(day0, clock, Qt::UTC);
    // An offset is ahead of UTC, so it is subtracted: 13:45+05:30 is 08:15 UTC.
    return utc.addSecs(-*offsetSeconds).toLocalTime();
}

QString recordTimeText(const QDateTime &time)
{
    return formatTime(time, u' ');
}

QString padDigitRun(QStringView run)
{
    if (run.size() >= kPaddedDigits)
        return run.toString();
    return QString(kPaddedDigits - run.size(), u'0') + run;
}

QString padDigitRuns(QStringView text)
{
    QString out;
    out.reserve(text.size() + kPaddedDigits);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] < u'0' || text[i] > u'9') {
            out.append(text[i++]);
            continue;
        }
        // The run is taken whole, since padding its digits one by one would change the number:
        // "Track 2" becomes "Track 0000000002".
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        out.append(padDigitRun(text.sliced(start, i - start)));
    }
    return out;
}

namespace {

// sortKey for a text of ASCII letters, digits and signs (most titles and
// names): no pinyin to look up and no case rule beyond A-Z, so the key is
// written in one pass. None when the text has anything else.
std::optional<QString> asciiSortKey(const QString &text, bool padDigits)
{
    // The first pass finds the exact key length and whether anything changes; the second pass
    // writes. Both must treat runs alike, or the key would end short or be overrun.
    qsizetype size = 0;
    qsizetype run = 0;
    bool changes = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        if (padDigits && c >= u'0' && c <= u'9') {
            ++run;
            continue;
        }
        changes = changes || (run > 0 && run < kPaddedDigits) || (c >= u'A' && c <= u'Z');
        // A run is counted when the character after it arrives: in "a2b" the b adds 10 + 1, making
        // 12 in all.
        size += run > 0 ? std::max(run, qsizetype(kPaddedDigits)) + 1 : 1;
        run = 0;
    }
    // A run at the very end has no following character, so it is added here.
    size += run > 0 ? std::max(run, qsizetype(kPaddedDigits)) : 0;
    // A key equal to its text shares it: a read makes one for every row.
    if (!changes && (run == 0 || run >= kPaddedDigits))
        return text;

    // The characters start out undefined, so the loop below has to fill every one of them.
    QString key(size, Qt::Uninitialized);
    QChar *out = key.data();
    const QChar *in = text.constData();
    const QChar *end = in + text.size();
    while (in < end) {
        if (padDigits && *in >= u'0' && *in <= u'9') {
            const QChar *start = in;
            while (in < end && *in >= u'0' && *in <= u'9')
                ++in;
            for (qsizetype zeros = kPaddedDigits - (in - start); zeros > 0; --zeros)
                *out++ = u'0';
            out = std::copy(start, in, out);
            continue;
        }
        const char16_t c = in->unicode();
        *out++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        ++in;
    }
    return key;
}

} // namespace

QString artistsSortKey(const QStringList &artists)
{
    // A single name is passed on as it is, sparing the join. Digits are not padded in artist keys.
    return sortKey(artists.size() == 1 ? artists.constFirst() : artists.join(QString()), false);
}

QString sortKey(const QString &text, bool padDigits)
{
    if (text.isEmpty())
        return text;
    if (std::optional<QString> key = asciiSortKey(text, padDigits))
        return *std::move(key);
    // Reads compute the keys of every row again, so the common case, a text that
    // none of the steps changes, stays free of copies.
    const bool hasDigit = padDigits && std::any_of(text.begin(), text.end(),
                                                   [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Padding comes before the pinyin step, as in folderNameSortKey, so runs are measured on the
    // original text.
    const QString padded = hasDigit ? padDigitRuns(text) : text;
    return chineseToPinyinInitials(padded).toLower();
}

QString folderNameSortKey(QStringView name)
{
    // Upper case here and lower case in sortKey mean that the two kinds of key cannot be compared
    // with each other.
    return chineseToPinyinInitials(padDigitRuns(name)).toUpper();
}
