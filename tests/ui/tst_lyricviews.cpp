#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// The longest the UI loop went without running a fine timer, less the
// timer's own interval: how long the window would not have answered.
class LoopLateness {
public:
    LoopLateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_worstMs = std::max(m_worstMs, m_clock.restart() - kTickMs); });
        m_clock.start();
        m_timer.start();
    }
    qint64 worstMs() const { return std::max(m_worstMs, m_clock.elapsed() - kTickMs); }

private:
    static constexpr int kTickMs = 4;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worstMs = 0;
};

const QString kMegabyte = QString(1024 * 1024, u'啊');

} // namespace

// The now-playing lyric panel given lyrics no sane song has, straight from
// wherever they came: the window keeps answering while it lays them out.
class TestLyricViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppSettings::useFreshDefaultsForTests();
        m_manager = new PlayerManager(this);
    }
    void cleanupTestCase() { AppSettings::resetForTests(); }

    void aGiantLyricNeverHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");
        QTest::newRow("a timed line of a megabyte")
            << u"[00:01.000]"_s + kMegabyte + u"\n[00:05.000]two"_s << QString();
        QTest::newRow("a translation line of a megabyte")
            << u"[00:01.000]one\n[00:05.000]two"_s << u"[00:01.000]"_s + kMegabyte;
        QTest::newRow("an untimed line of a megabyte") << kMegabyte << QString();
        QString manyLines;
        while (manyLines.size() < 1024 * 1024)
            manyLines += u"la la la la la la\n"_s;
        QTest::newRow("a megabyte of untimed lines") << manyLines << QString();
    }

    void aGiantLyricNeverHoldsTheWindow()
    {
        QFETCH(QString, main);
        QFETCH(QString, translation);
        QQmlEngine engine;
        QmlWarningGuard guard(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velloria\nLyricPanel { width: 600; height: 500 }",
                          QUrl(u"qrc:/tst_lyricviews/Scene.qml"_s));
        std::unique_ptr<QObject> created(component.create());
        QVERIFY2(created, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(600, 500);
        auto *panel = qobject_cast<QQuickItem *>(created.get());
        panel->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        const LoopLateness lateness;
        panel->setProperty("lyricPair", QStringList{main, translation});
        window.update();
        QTRY_VERIFY(!frames.isEmpty());
        window.update();
        QTRY_VERIFY(frames.size() >= 2);
        // Laid out whole, such a lyric held the window for minutes. An ordinary
        // lyric's first frames here take up to about 40 ms in the sanitizer
        // build on a busy machine, so the bound leaves room for that.
        QVERIFY2(lateness.worstMs() < 250, qPrintable(QString::number(lateness.worstMs())));
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(u'\n')));
    }

private:
    PlayerManager *m_manager = nullptr;
};

VELLORIA_TEST_GUI_MAIN(TestLyricViews)
#include "tst_lyricviews.moc"
