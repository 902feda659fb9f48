#include "core/offloop.h"
#include "taskrunner.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

bool onLoop()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// An error of our own with a field a QFuture knows nothing of.
class PageError : public std::runtime_error {
public:
    PageError(const char *what, int pageNumber) : std::runtime_error(what), page(pageNumber) {}
    int page;
};

// Tells on which thread the last copy of it went.
struct Witness {
    explicit Witness(std::shared_ptr<std::optional<bool>> goneOnLoop)
        : m_gone(std::move(goneOnLoop))
    {
    }
    Witness(const Witness &) = default;
    Witness(Witness &&other) noexcept = default;
    ~Witness()
    {
        if (m_gone && m_gone.use_count() == 2)
            *m_gone = onLoop();
    }
    std::shared_ptr<std::optional<bool>> m_gone;
};

} // namespace

class TestOffLoop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workRunsOffTheLoopAndItsResultComesBack()
    {
        auto where = std::make_shared<bool>(true);
        auto work = [where] {
            *where = onLoop();
            return QStringList{u"a"_s, u"b"_s};
        };
        const TaskOutcome<QStringList> outcome = runTask(runOffLoop(std::move(work)));
        QCOMPARE(*outcome.value, (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(!*where);

        auto nothing = [where] { *where = onLoop(); };
        *where = true;
        QVERIFY(!runTask(runOffLoop(std::move(nothing))).failed());
        QVERIFY(!*where);
    }

    // The failure arrives as it was thrown: its own type, message and fields.
    void failuresComeBackWhole()
    {
        auto work = []() -> int { throw PageError("page 3 did not read", 3); };
        const TaskOutcome<int> outcome = runTask(runOffLoop(std::move(work)));
        const PageError *error = outcome.failureAs<PageError>();
        QVERIFY(error);
        QCOMPARE(QString::fromUtf8(error->what()), u"page 3 did not read"_s);
        QCOMPARE(error->page, 3);
    }

    // What the work holds is freed on the worker, not by the waiting loop.
    void whatTheWorkHoldsGoesOnTheWorker()
    {
        auto gone = std::make_shared<std::optional<bool>>();
        {
            auto work = [witness = Witness(gone)] { return witness.m_gone != nullptr; };
            QVERIFY(*runTask(runOffLoop(std::move(work))).value);
        }
        QVERIFY(gone->has_value());
        QVERIFY(!**gone);
    }
};

QTEST_GUILESS_MAIN(TestOffLoop)
#include "tst_offloop.moc"
