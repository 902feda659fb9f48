// The XML pull reader against QXmlStreamReader on the same documents: replies
// in the shapes our servers send and the corners of the XML rules. A
// well-formed document gives both the same elements, names, attributes and
// texts; a malformed one fails in both.

#include "servers/xmlelement.h"
#include "servers/xmlpullreader.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// What a reader saw, one line per element start or end and per run of text
// inside the root (adjacent runs joined: the readers split them differently).
struct Trace {
    // Three kinds of line occur, told apart by their first characters: "<a b=[1]>" for a start,
    // "</a>" for an end and "{text}" for a run of text.
    QStringList lines;
    QString error; // empty when the document read to its end

    // The space after the name is written only when attributes follow, so an element without them
    // gives "<a>" and one with two gives "<a b=[1] c=[2]>".
    void start(QStringView name, const QStringList &attributes)
    {
        lines.append(u'<' + name.toString() + (attributes.isEmpty() ? u""_s : u" "_s) +
                     attributes.join(u' ') + u'>');
    }
    void end(QStringView name) { lines.append(u"</"_s + name.toString() + u'>'); }
    void text(QStringView text)
    {
        // A last line that opens with a brace is a text run still going on, so the new piece goes
        // in before its closing brace: "{x}" and then "y" become "{xy}". Tag lines open with '<',
        // so text after a tag starts a line of its own.
        if (!lines.isEmpty() && lines.last().startsWith(u'{'))
            lines.last().insert(lines.last().size() - 1, text.toString());
        else
            lines.append(u'{' + text.toString() + u'}');
    }
};

// The brackets mark where a value begins and ends, which keeps empty values and leading or
// trailing whitespace visible in a failed comparison.
QString attributeLine(QStringView name, QStringView value)
{
    return name.toString() + u"=["_s + value.toString() + u']';
}

// Pulls tokens until EndDocument and keeps the lines gathered before an error, so a failed test
// can show how far the reader got. Name, attributes and text belong to the token just read and are
// taken before the next readNext. A token that is no start, end or document end is taken as text.
Trace ownTrace(XmlPullReader &reader)
{
    Trace trace;
    try {
        for (;;) {
            const XmlPullReader::Token token = reader.readNext();
            if (token == XmlPullReader::Token::EndDocument)
                break;
            if (token == XmlPullReader::Token::StartElement) {
                QStringList attributes;
                for (const XmlPullAttribute &attribute : reader.attributes())
                    attributes.append(attributeLine(attribute.name, attribute.value));
                trace.start(reader.name(), attributes);
            } else if (token == XmlPullReader::Token::EndElement) {
                trace.end(reader.name());
            } else {
                trace.text(reader.text());
            }
        }
    } catch (const XmlParseError &error) {
        trace.error = QString::fromUtf8(error.what());
    }
    return trace;
}

// Builds the same trace from Qt's reader, which serves as the reference. An error also makes atEnd
// true, so the loop ends for malformed input and the error is picked up after it.
Trace qtTrace(QXmlStreamReader &reader)
{
    Trace trace;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            QStringList attributes;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                attributes.append(attributeLine(attribute.name(), attribute.value()));
            trace.start(reader.name(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            trace.end(reader.name());
            break;
        case QXmlStreamReader::Characters:
            // Characters before the root's start or after its end meet depth 0 and are dropped.
            // ownTrace has no such filter, so the own reader must not hand out whitespace around
            // the root at all, or the traces would differ.
            if (depth > 0)
                trace.text(reader.text());
            break;
        // Comments, processing instructions and the document type leave no line. Text on both
        // sides of a comment therefore joins into one run.
        default:
            break;
        }
    }
    if (reader.hasError())
        trace.error = reader.errorString();
    return trace;
}

// Besides opening the Subsonic bodies it is a test input by itself: a declaration with no root
// element after it is malformed and ends early.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The line breaks around the payload lie inside the root, so they appear in the trace as text of
// the response element.
QByteArray subsonic(const QByteArray &payload)
{
    return kDeclaration +
           "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" "
           "version=\"1.16.1\">\n" +
           payload + "\n</subsonic-response>\n";
}

} // namespace

class TestXmlPullReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the test of the same name without "_data" and runs that test once
    // for each row.
    void wellFormedReadsAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("subsonic song page") << subsonic(
            "  <searchResult3>\n"
            "    <song id=\"300\" parent=\"30\" isDir=\"false\" title=\"Café &amp; Crème\" "
            "album=\"夜に駆ける\" artist=\"Guns N&apos; Roses\" track=\"3\" year=\"2004\" "
            "coverArt=\"al-30\" size=\"7340032\" contentType=\"audio/mpeg\" suffix=\"mp3\" "
            "duration=\"241\" bitRate=\"320\" path=\"A/B/03 &quot;Live&quot;.mp3\" "
            "created=\"2021-03-04T05:06:07.000Z\" albumId=\"30\" artistId=\"3\" type=\"music\"/>\n"
            "    <song id='301' title='It&#39;s &#x1F3B5; &lt;ok&gt;' album=\"Don't\"/>\n"
            "  </searchResult3>");
        QTest::newRow("subsonic artist info") << subsonic(
            "<artistInfo2><biography>An English &lt;a href=&quot;http://x/y&quot;&gt;band"
            "&lt;/a&gt; formed in 1968.</biography><musicBrainzId>5182c1d9</musicBrainzId>"
            "<similarArtist id=\"1\" name=\"Ozzy\" albumCount=\"3\"/></artistInfo2>");
        // XML turns "\r\n" and a lone "\r" in text into a single "\n", so the text must start with
        // one line feed and hold no carriage return.
        QTest::newRow("subsonic lyrics, line ends of every kind")
            << subsonic("<lyrics artist=\"Muse\" title=\"Hysteria\">\r\nIt&apos;s bugging me"
                        "\r\nGrating me\rAnd twisting me around\n</lyrics>");
        QTest::newRow("subsonic failure")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<subsonic-response "
                          "xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
                          "version=\"1.1.0\">\n<error code=\"40\" message=\"Wrong username or "
                          "password\"/>\n</subsonic-response>");
        QTest::newRow("plex tracks")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<MediaContainer size=\"1\" allowSync=\"1\" identifier=\"com.x.library\" "
                          "librarySectionID=\"3\" mediaTagPrefix=\"/system/bundle/media/flags/\">\n"
                          "<Track ratingKey=\"4100\" key=\"/library/metadata/4100\" type=\"track\" "
                          "title=\"Ünïcode &amp; more\" grandparentTitle=\"Artist\" index=\"1\" "
                          "duration=\"241000\" addedAt=\"1614834367\">\n"
                          "<Media id=\"1\" duration=\"241000\" bitrate=\"320\" container=\"mp3\">\n"
                          "<Part id=\"1\" key=\"/library/parts/1/1600000000/file.mp3\" "
                          "file=\"/music/A/B.mp3\" size=\"7340032\">\n"
                          "<Stream id=\"94100\" streamType=\"2\" selected=\"1\"/>\n"
                          "</Part>\n</Media>\n</Track>\n</MediaContainer>\n");
        QTest::newRow("plex lyrics")
            << QByteArray("<MediaContainer size=\"1\"><Lyrics minLines=\"2\" timed=\"1\">"
                          "<Line startOffset=\"1000\"><Span startOffset=\"1000\" "
                          "text=\"First &amp; last\"/></Line><Line/></Lyrics></MediaContainer>");
        QTest::newRow("plex account resources")
            << QByteArray("<MediaContainer size=\"1\"><Device name=\"Home\" product=\"Server\" "
                          "provides=\"server\" accessToken=\"abc\"><Connection protocol=\"http\" "
                          "address=\"127.0.0.1\" port=\"32400\" uri=\"http://127.0.0.1:32400\" "
                          "local=\"1\"/></Device></MediaContainer>");
        // Literal whitespace in a value becomes spaces, with "\r\n" counting as one, so the first
        // value reads "x y z w v". Whitespace written as a character reference is kept as it is,
        // so the second value still holds a tab, a line feed and a carriage return.
        QTest::newRow("attribute whitespace and references")
            << QByteArray("<a one=\"x\ty\nz\r\nw\rv\" two='x&#9;y&#10;z&#13;' three=\"\" "
                          "four='\"' five=\"'\"/>");
        // U+10FFFF is the last Unicode code point and takes two UTF-16 units in a QString, so a
        // reader that wrote a single unit for each reference would fail here.
        QTest::newRow("the five entities and character references")
            << QByteArray("<a b=\"&lt;&gt;&amp;&apos;&quot;\">&lt;&gt;&amp;&apos;&quot;"
                          "&#65;&#x42;&#x10FFFF;&#xe9;</a>");
        // The first CDATA section ends at the last "]]>" of "]]]]>", so its content is "<&", a
        // line feed and "]]". With the text around it that makes a single run from x to y, which
        // the empty section at the end leaves unchanged.
        QTest::newRow("comments, instructions and CDATA")
            << QByteArray("<?xml version='1.0' standalone='yes'?><!-- a note -->\n"
                          "<?style sheet?><a><!-- inside --><?pi data?>x<![CDATA[<&\r\n]]]]>y"
                          "<![CDATA[]]></a>\n<!-- after --><?end?>\n");
        QTest::newRow("declaration in single quotes, no encoding")
            << QByteArray("<?xml version='1.0'?><a/>");
        QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF<a>x</a>");
        QTest::newRow("no declaration, whitespace in tags")
            << QByteArray("\n  <a  b = '1'\t\n c=\"2\" ><b\n/></a  >\n");
        // The root's line is "<a x=[1] x=[2] lang=[en]>". Both attributes named x are allowed
        // because one is in the namespace urn:p and the other in none: a default namespace does
        // not apply to attributes.
        QTest::newRow("namespaces: prefixes dropped, declarations left out")
            << QByteArray("<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:x=\"1\" x=\"2\" "
                          "xml:lang=\"en\"><p:b xmlns:q=\"urn:q\" q:y=\"3\"/></p:a>");
        QTest::newRow("names with dots, dashes, digits and marks")
            << QByteArray("<a.b-c_d e1=\"1\"><élément ü=\"2\"/></a.b-c_d>");
        // Whitespace between elements counts as text and must not be trimmed, so this document has
        // three text lines besides its tags.
        QTest::newRow("whitespace-only text") << QByteArray("<a>\n  <b/>\n  \t<c/>\r\n</a>");
        // Text may hold ']' and ']]' freely, since just the full sequence ']]>' is forbidden
        // there.
        QTest::newRow("a '>' and a lone ']' in text") << QByteArray("<a>x > y ] z ]]</a>");
    }

    void wellFormedReadsAsQtReadsIt()
    {
        QFETCH(QByteArray, body);
        QXmlStreamReader qt(body);
        const Trace expected = qtTrace(qt);
        // A row that Qt itself rejects is a mistake in the table, so it fails here before the own
        // reader is tried.
        QVERIFY2(expected.error.isEmpty(), qPrintable(expected.error));

        XmlPullReader fromBytes(body);
        // These rows must be handled by the own parser. If a row were passed on to Qt, the
        // comparison below would set Qt against itself and prove nothing.
        QVERIFY(!fromBytes.readsThroughQt());
        const Trace bytesTrace = ownTrace(fromBytes);
        QVERIFY2(bytesTrace.error.isEmpty(), qPrintable(bytesTrace.error));
        QCOMPARE(bytesTrace.lines, expected.lines);

        // The same document as decoded text takes the reader's other constructor and must give the
        // same trace.
        XmlPullReader fromText(QString::fromUtf8(body));
        QCOMPARE(ownTrace(fromText).lines, expected.lines);
    }

    void malformedFailsInBoth_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The body is a QByteArray, and one built from a plain literal stops at its first zero
        // byte. A row with a zero byte inside has to give its length.
        const auto row = [](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body;
        };
        row("empty", "");
        row("declaration only", kDeclaration);
        row("not XML", "subsonic-response status=ok");
        row("JSON", "{\"error\": 1}");
        row("unclosed", "<MediaContainer><Track>");
        row("cut off in a tag", "<a><b c=\"1");
        row("mismatched tags", "<a><b></a></b>");
        // Both prefixes stand for the same namespace, yet the tags don't match: an end tag must
        // repeat the name as it was written.
        row("mismatched prefixes", "<p:a xmlns:p='u' xmlns:q='u'></q:a>");
        row("end tag without start", "</a>");
        row("second root element", "<a/><b/>");
        row("text after the root", "<a/>junk");
        row("text before the root", "junk<a/>");
        row("duplicate attribute", "<a b=\"1\" b=\"2\"/>");
        // Duplicates are judged by namespace and local name together. The written names p:b and
        // q:b differ, but both mean b in the namespace "u".
        row("duplicate through two prefixes of one namespace",
            "<a xmlns:p=\"u\" xmlns:q=\"u\" p:b=\"1\" q:b=\"2\"/>");
        row("'<' in an attribute value", "<a b=\"x<y\"/>");
        row("unquoted attribute", "<a b=1/>");
        row("attribute without a value", "<a b/>");
        row("attributes without space between", "<a b=\"1\"c=\"2\"/>");
        row("element name starting with a digit", "<1a/>");
        row("element name starting with a dash", "<-a/>");
        row("attribute name starting with a digit", "<a 1b=\"1\"/>");
        row("two colons in a name", "<p:a:b xmlns:p=\"u\"/>");
        row("undeclared element prefix", "<p:a/>");
        row("undeclared attribute prefix", "<a p:b=\"1\"/>");
        // A prefix can't be bound to an empty namespace name, whereas xmlns="" without a prefix
        // would be allowed.
        row("empty prefix declaration", "<a xmlns:p=\"\"/>");
        row("unknown entity", "<a>&nbsp;</a>");
        row("unknown entity in an attribute", "<a b=\"&nbsp;\"/>");
        row("entity without ';'", "<a>&amp</a>");
        row("bare '&'", "<a>a & b</a>");
        row("character reference 0", "<a>&#0;</a>");
        row("character reference to a control character", "<a>&#1;</a>");
        // D800 to DFFF are halves of UTF-16 pairs and no characters of their own, so a reference
        // to one is an error although the number is below the upper bound.
        row("character reference to a surrogate", "<a>&#xD800;</a>");
        row("character reference past Unicode", "<a>&#x110000;</a>");
        // The number is larger than 64 bits can hold. A reader that multiplied on without a bound
        // could wrap round to a legal code point and accept it.
        row("character reference far past Unicode", "<a>&#99999999999999999999;</a>");
        row("character reference to U+FFFE", "<a b=\"&#xFFFE;\"/>");
        row("character reference without digits", "<a>&#x;</a>");
        // XML allows a lower-case x alone to mark a hexadecimal reference.
        row("character reference with an upper X", "<a>&#X41;</a>");
        row("']]>' in text", "<a>x]]>y</a>");
        // A hex escape in C++ runs on as long as hex digits follow. The 'y' ends it here, while a
        // letter from a to f in that place would become part of the number.
        row("control character in text", "<a>x\x01y</a>");
        row("control character in an attribute", "<a b=\"x\x02y\"/>");
        // The length counts 3 bytes for the start tag, 1 for the zero byte and 4 for the end tag.
        // Without it the body would be cut to "<a>" and the row would test an unclosed element.
        row("NUL in text", QByteArray("<a>\0</a>", 8));
        row("U+FFFF in text", "<a>\xEF\xBF\xBF</a>");
        row("'--' inside a comment", "<a><!-- x -- y --></a>");
        // The extra dash puts '--' inside the comment just before its end, which XML forbids.
        row("comment closed by '--->'", "<a><!-- x ---></a>");
        row("unclosed comment", "<a><!-- x</a>");
        // A declaration is allowed only at the very first byte. Whitespace ahead of it makes
        // "<?xml" a processing instruction with a reserved name.
        row("whitespace before the declaration", "  <?xml version=\"1.0\"?><a/>");
        row("declaration after a comment", "<!-- c --><?xml version='1.0'?><a/>");
        row("second declaration", "<?xml version='1.0'?><?xml version='1.0'?><a/>");
        // The target name xml is reserved in upper and lower case alike.
        row("declaration inside the root", "<a><?XML x?></a>");
        row("declaration without a version", "<?xml encoding=\"UTF-8\"?><a/>");
        row("unsupported version", "<?xml version=\"1.1\"?><a/>");
        row("bad standalone", "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>");
        row("processing instruction without a target", "<a><? x?></a>");
        row("CDATA before the root", "<![CDATA[x]]><a/>");
        row("unclosed CDATA", "<a><![CDATA[x</a>");
        row("'</>'", "<a></>");
        // The byte FF occurs in no valid UTF-8 sequence.
        row("bytes that are no UTF-8", "<a b=\"\xFF\"/>");
    }

    void malformedFailsInBoth()
    {
        QFETCH(QByteArray, body);
        QXmlStreamReader qt(body);
        const Trace qtRead = qtTrace(qt);
        // Makes sure the row is malformed to Qt as well, so the table can't demand more than the
        // reference reader does.
        QVERIFY2(!qtRead.error.isEmpty(), "QXmlStreamReader read it");
        XmlPullReader reader(body);
        const Trace own = ownTrace(reader);
        // The own reader has to report an error, not the same error text. When it reports none,
        // the failure message shows the lines it read.
        QVERIFY2(!own.error.isEmpty(), qPrintable(own.lines.join(u' ')));
        // Text handed over decoded fails alike (bytes that are no UTF-8 have
        // no such form).
        if (QString::fromUtf8(body).toUtf8() == body) {
            // Decoding replaces the stray byte FF with U+FFFD, which encodes back to three other
            // bytes, so the row with bytes that are no UTF-8 does not get here.
            XmlPullReader fromText(QString::fromUtf8(body));
            QVERIFY(!ownTrace(fromText).error.isEmpty());
        }
    }

    // What the own reader leaves to QXmlStreamReader reads exactly as before.
    void otherBodiesReadThroughQt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // of the root element
        // The entity is declared in the document type itself, so both the attribute and the text
        // must read "defined".
        QTest::newRow("document type with an entity of its own")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"defined\">]>"
                          "<a b=\"&e;\">&e;</a>")
            << u"defined"_s;
        // The byte E9 is é in Latin-1 but an incomplete sequence in UTF-8, so the body reads
        // correctly only if the declared encoding is followed.
        QTest::newRow("declared Latin-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xE9\">"
                          "caf\xE9</a>")
            << u"café"_s;
        // The literal has 17 UTF-16 units, hence 34 bytes. The length must be given because each
        // ASCII character brings a zero byte. The units lie in the machine's byte order, which has
        // to be little-endian to fit the mark FF FE.
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char *>(u"<a b=\"é\">café</a>"), 34)
            << u"café"_s;
    }

    void otherBodiesReadThroughQt()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QXmlStreamReader qt(body);
        const Trace expected = qtTrace(qt);
        QVERIFY2(expected.error.isEmpty(), qPrintable(expected.error));
        XmlPullReader reader(body);
        const Trace own = ownTrace(reader);
        QVERIFY2(own.error.isEmpty(), qPrintable(own.error));
        // Pins that these rows do take the way through Qt. Equal traces alone would not show which
        // reader did the work.
        QVERIFY(reader.readsThroughQt());
        QCOMPARE(own.lines, expected.lines);
        QCOMPARE(own.lines.value(1), u'{' + text + u'}');
    }

    // Text handed over decoded was decoded already: its declared encoding
    // is not looked at, as QXmlStreamReader does not look at it.
    void decodedTextIgnoresTheDeclaredEncoding()
    {
        const QString text = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"é\"/>"_s;
        XmlPullReader reader(text);
        QVERIFY(!reader.readsThroughQt());
        QCOMPARE(ownTrace(reader).lines, (QStringList{u"<a b=[é]>"_s, u"</a>"_s}));
    }

    void errorsSayWhereReadingStopped()
    {
        XmlPullReader reader(QByteArray("<a>\n  <b>\n  </c>\n</a>"));
        const Trace trace = ownTrace(reader);
        QVERIFY2(trace.error.startsWith(u"Opening and ending tag mismatch."_s),
                 qPrintable(trace.error));
        // Lines count from 1, and "</c>" stands on the third. The column is left open, so the test
        // does not depend on where within the tag the error is placed.
        QVERIFY2(trace.error.contains(u"(line 3, column"_s), qPrintable(trace.error));

        // A document that ends early says so, for the callers that tell an
        // empty reply from a broken one.
        for (const QByteArray &body : {QByteArray(), QByteArray("<a><b>"), kDeclaration}) {
            XmlPullReader cut(body);
            try {
                // The loop body is empty because reading itself must throw: reaching EndDocument
                // leads to the QFAIL below.
                while (cut.readNext() != XmlPullReader::Token::EndDocument) {
                }
                QFAIL("read to the end");
            } catch (const XmlParseError &error) {
                QVERIFY(error.prematureEnd());
            }
        }
        // Here the root is complete and something follows it, so the error must not count as an
        // early end.
        XmlPullReader junk(QByteArray("<a/>junk"));
        try {
            while (junk.readNext() != XmlPullReader::Token::EndDocument) {
            }
            QFAIL("read to the end");
        } catch (const XmlParseError &error) {
            QVERIFY(!error.prematureEnd());
        }
    }

    // The index finds every attribute of a wide element by its local name,
    // the first of two that share one, and nothing for names it lacks.
    void attributesAreFoundByName()
    {
        // The prefixed attribute comes first on purpose, because the lookup by local name must
        // return the earlier of the two named shared.
        QByteArray body = "<a xmlns:p=\"urn:p\" p:shared=\"prefixed\" shared=\"plain\"";
        QStringList names;
        for (int i = 0; i < 80; ++i) {
            // Even numbers give names like "attribute0" and odd ones names like "n1", so the names
            // differ in length and share long beginnings. The value is "v" plus the number, which
            // ties each name to one value.
            const QString name = (i % 2 ? u"n"_s : u"attribute"_s) + QString::number(i);
            names.append(name);
            body += ' ' + name.toUtf8() + "=\"v" + QByteArray::number(i) + '"';
        }
        body += "/>";
        for (const bool throughQt : {false, true}) {
            // A document type in front sends the same element through Qt, so both ways of reading
            // must answer lookups alike.
            XmlPullReader reader(throughQt ? "<!DOCTYPE a>" + body : body);
            QCOMPARE(reader.readNext(), XmlPullReader::Token::StartElement);
            QCOMPARE(reader.readsThroughQt(), throughQt);
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(reader.attribute(names.at(i)), QStringView(u"v%1"_s.arg(i)));
            QCOMPARE(reader.attribute(u"shared"), QStringView(u"prefixed"));
            // These are near misses: "n" merely begins real names, "n80" is one past the last
            // number, and "attribute1" has an odd number, which went to "n1". xmlns and p come
            // from the namespace declaration, which is not an attribute.
            for (const QStringView absent : {u"", u"n", u"n80", u"attribute1", u"xmlns", u"p"})
                QCOMPARE(reader.attribute(absent), std::nullopt);
            const XmlAttributeView view(reader);
            QCOMPARE(view.elementName(), QStringView(u"a"));
            QCOMPARE(view.attribute(u"n79"), std::optional<QString>(u"v79"_s));
            QCOMPARE(view.value(u"zz"), std::nullopt);
        }
    }
};

QTEST_GUILESS_MAIN(TestXmlPullReader)
#include "tst_xmlpullreader.moc"
