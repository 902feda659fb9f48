// How long one 500-song list page takes to read: a Subsonic search page
// through the envelope reader with every song mapped, a Plex track page
// through the entry reader with every track mapped, and the bare token loop
// over each. Each is read by the own reader and, with a document type put
// in front (which hands a body to QXmlStreamReader), by the reader of old.
// Prints one "figure:" line per measurement: the mean CPU time per page.
// bench_xmlread [name]: only the figure of that name.

#include "core/clock.h"
#include "servers/plex/plexmapping.h"
#include "servers/plex/plexxml.h"
#include "servers/subsonic/subsonicmapping.h"
#include "servers/subsonic/subsonicresponse.h"
#include "servers/xmlpullreader.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Both page builders write this many entries and the mapped figures check their count against it,
// so page and check change together.
constexpr int kSongs = 500;
constexpr int kRounds = 200;

// Titles as a library holds them: mostly plain, some with marks and
// characters that need escaping.
QString titleOf(int i)
{
    // The remainder fixes the kind of title: of seven songs in a row, one has an accent and an
    // ampersand, one is Japanese, one has quotes and four are plain. Song 7 is "Café del Mar &
    // Friends 7", song 10 the Japanese one.
    switch (i % 7) {
    case 0:
        return u"Café del Mar & Friends %1"_s.arg(i);
    case 3:
        return u"夜に駆ける %1"_s.arg(i);
    case 5:
        return u"Don't Stop \"Live\" %1"_s.arg(i);
    default:
        return u"Song number %1 of the page"_s.arg(i);
    }
}

// Writes straight into a byte array, the form the envelope reader is given. Nothing is random, so
// every run reads the same page.
QByteArray subsonicPage()
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeStartElement(u"subsonic-response"_s);
    xml.writeDefaultNamespace(u"http://subsonic.org/restapi"_s);
    xml.writeAttribute(u"status"_s, u"ok"_s);
    xml.writeAttribute(u"version"_s, u"1.16.1"_s);
    xml.writeStartElement(u"searchResult3"_s);
    for (int i = 0; i < kSongs; ++i) {
        // Integer division puts twelve songs in a row on one album: songs 0 to 11 get 1000, song
        // 499 gets 1041.
        const QString album = QString::number(1000 + i / 12);
        const QString title = titleOf(i);
        // The attributes that follow still belong to this tag, which the writer closes when the
        // next one begins, so the loop needs no end call.
        xml.writeEmptyElement(u"song"_s);
        xml.writeAttribute(u"id"_s, QString::number(200000 + i));
        xml.writeAttribute(u"parent"_s, album);
        xml.writeAttribute(u"isDir"_s, u"false"_s);
        xml.writeAttribute(u"title"_s, title);
        xml.writeAttribute(u"album"_s, u"Album "_s + album);
        xml.writeAttribute(u"artist"_s, u"Artist "_s + QString::number(i / 40));
        xml.writeAttribute(u"track"_s, QString::number(i % 12 + 1));
        xml.writeAttribute(u"year"_s, u"2004"_s);
        xml.writeAttribute(u"genre"_s, u"Pop"_s);
        xml.writeAttribute(u"coverArt"_s, u"al-"_s + album);
        xml.writeAttribute(u"size"_s, u"7340032"_s);
        xml.writeAttribute(u"contentType"_s, u"audio/mpeg"_s);
        xml.writeAttribute(u"suffix"_s, u"mp3"_s);
        xml.writeAttribute(u"duration"_s, u"241"_s);
        xml.writeAttribute(u"bitRate"_s, u"320"_s);
        xml.writeAttribute(u"path"_s, u"Artist/Album "_s + album + u'/' + title + u".mp3"_s);
        xml.writeAttribute(u"isVideo"_s, u"false"_s);
        xml.writeAttribute(u"playCount"_s, QString::number(i % 5));
        xml.writeAttribute(u"discNumber"_s, u"1"_s);
        xml.writeAttribute(u"created"_s, u"2021-03-04T05:06:07.000Z"_s);
        // Songs 0, 9, 18 and so on up to 495 are starred, 56 in all, so the number of attributes
        // differs from song to song.
        if (i % 9 == 0)
            xml.writeAttribute(u"starred"_s, u"2022-01-02T03:04:05Z"_s);
        xml.writeAttribute(u"albumId"_s, album);
        xml.writeAttribute(u"artistId"_s, QString::number(i / 40));
        xml.writeAttribute(u"type"_s, u"music"_s);
    }
    // Also closes searchResult3 and subsonic-response, which are still open here.
    xml.writeEndDocument();
    return body;
}

// Builds the page as a QString, which is what the Plex figures hand to their readers. Unlike the
// flat Subsonic songs, each track nests a Media, a Part and a Stream, so a page has more tokens
// per entry.
QString plexPage()
{
    QString body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeStartElement(u"MediaContainer"_s);
    xml.writeAttribute(u"size"_s, QString::number(kSongs));
    for (int i = 0; i < kSongs; ++i) {
        const QString id = QString::number(200000 + i);
        const QString album = QString::number(1000 + i / 12);
        xml.writeStartElement(u"Track"_s);
        xml.writeAttribute(u"ratingKey"_s, id);
        xml.writeAttribute(u"key"_s, u"/library/metadata/"_s + id);
        xml.writeAttribute(u"parentRatingKey"_s, album);
        xml.writeAttribute(u"grandparentRatingKey"_s, QString::number(i / 40));
        xml.writeAttribute(u"type"_s, u"track"_s);
        xml.writeAttribute(u"title"_s, titleOf(i));
        xml.writeAttribute(u"parentTitle"_s, u"Album "_s + album);
        xml.writeAttribute(u"grandparentTitle"_s, u"Artist "_s + QString::number(i / 40));
        xml.writeAttribute(u"index"_s, QString::number(i % 12 + 1));
        xml.writeAttribute(u"parentIndex"_s, u"1"_s);
        xml.writeAttribute(u"parentYear"_s, u"2004"_s);
        xml.writeAttribute(u"parentThumb"_s, u"/library/metadata/"_s + album + u"/thumb/1"_s);
        xml.writeAttribute(u"duration"_s, u"241000"_s);
        xml.writeAttribute(u"addedAt"_s, u"1614834367"_s);
        xml.writeStartElement(u"Media"_s);
        xml.writeAttribute(u"bitrate"_s, u"320"_s);
        xml.writeAttribute(u"container"_s, u"mp3"_s);
        xml.writeStartElement(u"Part"_s);
        xml.writeAttribute(u"key"_s, u"/library/parts/"_s + id + u"/1600000000/file.mp3"_s);
        xml.writeAttribute(u"file"_s, u"/music/Album "_s + album + u'/' + titleOf(i) + u".mp3"_s);
        xml.writeAttribute(u"size"_s, u"7340032"_s);
        xml.writeEmptyElement(u"Stream"_s);
        xml.writeAttribute(u"id"_s, u"9"_s + id);
        xml.writeAttribute(u"streamType"_s, u"2"_s);
        // The three end calls close Part, Media and Track, in that order; Stream was written as an
        // empty element and needs none.
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return body;
}

// A document type in front: the same page, read by QXmlStreamReader.
QByteArray throughQt(const QByteArray &body)
{
    // The body must open with an XML declaration, as both page builders write one: the document
    // type has to stand after it and before the root element. Its name need not match the root,
    // since QXmlStreamReader does not validate.
    const qsizetype declarationEnd = body.indexOf("?>") + 2;
    return body.left(declarationEnd) + "<!DOCTYPE page>" + body.mid(declarationEnd);
}

// CPU time of the whole process, all threads together, so time spent waiting for a core is left
// out. Only differences between two calls matter: 1 s and 500,000,000 ns read as 1500.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The one figure to take, when the command line names it.
QString g_only;

void figure(const char *name, const std::function<void()> &read)
{
    // Names are compared whole, so asking for plex_page_tokens does not also run
    // plex_page_tokens_qt. The test stands before the warm-up, so a figure left out costs no
    // reading.
    if (!g_only.isEmpty() && QString::fromLatin1(name) != g_only)
        return;
    read(); // the first round warms the allocator and the caches
    const double start = cpuMs();
    for (int i = 0; i < kRounds; ++i)
        read();
    // The warm-up round is outside both the time and the divisor: 400 ms over 200 rounds prints
    // 2.000. The n printed is the songs per page, not the rounds.
    std::printf("figure: %s value=%.3f unit=ms n=%d\n", name, (cpuMs() - start) / kRounds, kSongs);
}

// Collects what the envelope reader reports at depth 1, which for this page must be the song
// elements: the mapped figures abort unless exactly kSongs come out.
class SongMapper final : public SubsonicPayloadReader {
public:
    void element(int depth, const XmlAttributeView &element) override
    {
        if (depth == 1)
            songs.append(songFromSubsonicElement(element));
    }
    QList<Song> songs;
};

// Walks the whole document without looking at names or attributes, which gives the cost of the
// reader alone. The end token stops the loop and is not counted.
int tokens(XmlPullReader &reader)
{
    int count = 0;
    while (reader.readNext() != XmlPullReader::Token::EndDocument)
        ++count;
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app starts: local times read without a look at the zone file each.
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_only = QString::fromLocal8Bit(argv[1]);
    // All four bodies are made once, before any timing, and outlive the lambdas below, which hold
    // only pointers to them.
    const QByteArray subsonic = subsonicPage();
    const QByteArray subsonicQt = throughQt(subsonic);
    const QString plex = plexPage();
    // The document type is put in at byte level, so the page goes to UTF-8 and back to a QString.
    const QString plexQt = QString::fromUtf8(throughQt(plex.toUtf8()));

    for (const auto &[name, body] : {std::pair{"subsonic_page_tokens", &subsonic},
                                     std::pair{"subsonic_page_tokens_qt", &subsonicQt}}) {
        figure(name, [body] {
            // A reader is used up by one walk, so each round makes its own; its construction is
            // part of the figure.
            XmlPullReader reader(*body);
            tokens(reader);
        });
    }
    for (const auto &[name, body] : {std::pair{"subsonic_page_mapped", &subsonic},
                                     std::pair{"subsonic_page_mapped_qt", &subsonicQt}}) {
        figure(name, [body] {
            // A new mapper each round starts with an empty list; a shared one would hold 1000
            // songs after the second round and fail the check.
            SongMapper mapper;
            readSubsonicEnvelope(*body, &mapper);
            if (mapper.songs.size() != kSongs)
                qFatal("the page read %lld songs", qlonglong(mapper.songs.size()));
        });
    }
    for (const auto &[name, body] :
         {std::pair{"plex_page_tokens", &plex}, std::pair{"plex_page_tokens_qt", &plexQt}}) {
        figure(name, [body] {
            XmlPullReader reader(*body);
            tokens(reader);
        });
    }
    for (const auto &[name, body] :
         {std::pair{"plex_page_mapped", &plex}, std::pair{"plex_page_mapped_qt", &plexQt}}) {
        figure(name, [body] {
            QList<Song> songs;
            readPlexEntries(*body, [&songs](const XmlElement &track) {
                songs.append(songFromPlexTrack(track));
            });
            // Stops the bench rather than print a time for a page that was read only in part.
            if (songs.size() != kSongs)
                qFatal("the page read %lld tracks", qlonglong(songs.size()));
        });
    }
    return 0;
}
