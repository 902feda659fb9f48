/*
 * Checks how a play queue's state is turned into JSON and back. A full text must come back byte
 * for byte, left-out keys must take their defaults, and a table of malformed texts must be refused
 * with an exception. The slots share no state, so each can run alone.
 */
#include "playback/queuestate.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

namespace {
// JSON fixtures are written with single quotes, which this turns into JSON.
QByteArray j(const char *text)
{
    // Every single quote is replaced, so a fixture can't hold an apostrophe inside a value.
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestQueueState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedFormRoundTrips()
    {
        // The last check compares bytes, so the keys here must stand in the order the writer uses
        // and without spaces.
        const QByteArray text =
            j("{'id':'song_list=42','effectiveIndices':[2,0,1],'currentIndex':1,"
              "'position':567,'playMode':2,'pageInfo':{'type':'song_list',"
              "'pageTitle':'晚安','pageSubTitle':'','id':'42'}}");
        const QueueState state = queueStateFromJson(text);
        QCOMPARE(state.id, u"song_list=42"_s);
        QCOMPARE(state.effectiveIndices, (QList<int>{2, 0, 1}));
        QCOMPARE(state.currentIndex, std::optional(1));
        QCOMPARE(state.position, 567);
        QCOMPARE(state.playMode, PlayMode::one);
        QCOMPARE(state.pageInfo->pageTitle, u"晚安"_s);
        QCOMPARE(queueStateToJson(state), text);
    }

    void missingOptionalKeys()
    {
        const QueueState state =
            queueStateFromJson(j("{'id':'x','position':0,'currentIndex':null}"));
        // A left-out play mode reads as shuffle, and both a null and a left-out current index
        // would leave the optional empty.
        QCOMPARE(state.playMode, PlayMode::shuffle);
        QVERIFY(state.effectiveIndices.isEmpty());
        QCOMPARE(state.currentIndex, std::nullopt);
        // Missing page arguments read as empty ones.
        QCOMPARE(state.pageInfo, std::optional(SongListPageArgs()));

        QueueState unsaved;
        unsaved.id = u"abc"_s;
        // A state without page arguments is written as null, not as an object of empty texts.
        QCOMPARE(queueStateToJson(unsaved),
                 j("{'id':'abc','effectiveIndices':[],'currentIndex':null,'position':0,"
                   "'playMode':0,'pageInfo':null}"));
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no id") << j("{'position':0}");
        QTest::newRow("no position") << j("{'id':'x'}");
        QTest::newRow("id a number") << j("{'id':1,'position':0}");
        QTest::newRow("position a text") << j("{'id':'x','position':'5'}");
        QTest::newRow("play mode 3") << j("{'id':'x','position':0,'playMode':3}");
        // Equal to the integer 1 in value, but refused because it is written as a real.
        QTest::newRow("play mode a real") << j("{'id':'x','position':0,'playMode':1.0}");
        QTest::newRow("indices with a real")
            << j("{'id':'x','position':0,'effectiveIndices':[1.5]}");
        QTest::newRow("page info a list") << j("{'id':'x','position':0,'pageInfo':[]}");
        QTest::newRow("page title a number")
            << j("{'id':'x','position':0,'pageInfo':{'pageTitle':1}}");
        QTest::newRow("a list") << j("[]");
    }

    void unreadable()
    {
        QFETCH(QByteArray, text);
        // Passes only for std::runtime_error or a type derived from it; a reader that returned a
        // partly filled state would fail here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, queueStateFromJson(text));
    }
};

VELLORIA_TEST_MAIN(TestQueueState)
#include "tst_queuestate.moc"
