#include "desktop/overlayprocesshost.h"
#include "logcapture.h"
#include "lyrics/desktoplyricmessage.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOffset = 100;
constexpr int kTextSize = 48;
constexpr int kStripHeight = 2 * (kTextSize + 14);

QByteArray message(const QString &line, quint32 colour)
{
    DesktopLyricMessage m;
    m.isPlaying = true;
    m.firstLine = line;
    m.useLastLyric = false;
    PlayerSettings s;
    s.enableDesktopLyric = true;
    s.desktopLyricOffset = kOffset;
    s.desktopLyricTextSize = kTextSize;
    s.desktopLyricTextColor = colour;
    m.playerSettings = s;
    return desktopLyricMessageToJson(m);
}

// Pixels of the strip the overlay draws in that are close to the colour.
int pixelsOf(QRgb colour)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, 0, kOffset, screen->geometry().width(), kStripHeight)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(row[x]) - qRed(colour)) < 40 &&
                std::abs(qGreen(row[x]) - qGreen(colour)) < 40 &&
                std::abs(qBlue(row[x]) - qBlue(colour)) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

// The real overlay instance, started as the app starts it, on a virtual screen.
class TestOverlayChild : public QObject {
    Q_OBJECT

    LogCapture m_log;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == u"xcb"_s, "run under xvfb-run with xcb");
    }

    void rendersWhatItIsFedAndEndsWithItsInput()
    {
        // The sanitizer's leak check at the child's exit alone takes about a
        // second on an idle machine, several under load: more than the host
        // gives a child to end. The child inherits this; the test does not.
        qputenv("ASAN_OPTIONS", "detect_leaks=0");
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria"_s;
        OverlayProcessHost host(bin, {u"--desktop-lyrics-overlay"_s});
        QVERIFY(*runTask(host.checkPermission()).value);
        QCOMPARE(pixelsOf(qRgb(255, 0, 0)), 0);
        QVERIFY(*runTask(host.showOverlay(u"桌面歌词已开启"_s)).value);
        QVERIFY(host.running());

        host.shareData(message(u"██████ lyric ██████"_s, 0xFFFF0000));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(qRgb(255, 0, 0)) > 500, 15000);

        // An oversized line is dropped whole; the next one still arrives.
        host.shareData(QByteArray(70 * 1024, 'x'));
        host.shareData(message(u"██████ next ██████"_s, 0xFF00FF00));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(qRgb(0, 255, 0)) > 500, 15000);
        QCOMPARE(pixelsOf(qRgb(255, 0, 0)), 0);

        const qint64 pid = host.processId();
        QVERIFY(pid > 0);
        QVERIFY(!runTask(host.closeOverlay()).failed());
        QVERIFY(!host.running());
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        QVERIFY(!m_log.contains(u"强制结束"_s));
        QVERIFY(!m_log.contains(u"意外退出"_s));
    }
};

VELLORIA_TEST_GUI_MAIN(TestOverlayChild)
#include "tst_overlaychild.moc"
