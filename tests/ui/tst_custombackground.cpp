/*
 * Exercises how a picked picture becomes the app's background: copying it into the background
 * folder, cleaning that folder up, and the page state that previews, saves and resets the choice.
 * init() gives each test two new temporary folders and fresh settings, and registers m_folder with
 * StoragePaths, so direct calls and the page state work on the same directory. The free functions
 * are called with fixed times to make file names predictable. The page tests import through
 * import(), which waits for importSettled, then compare files, stored settings and toasts.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "servers/musicserversettings.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/backgroundimages.h"
#include "ui/settings/custombackgroundsettingspagestate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty bytes instead of failing the test, so it is the
// comparison with non-empty expected bytes that exposes a missing file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already, since QFile creates no directories. A failed QVERIFY returns from
// this helper only: the failure is recorded, but the calling test carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small PNG in `folder`, its colour telling two apart.
QString writePng(const QString &folder, const QString &name, QRgb colour)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    image.save(path, "PNG");
    return path;
}

// Hidden and system entries are listed too, so a leftover temporary file would show up. Sorting by
// name allows comparison with a fixed list, and a folder that does not exist gives an empty one.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestCustomBackground : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_picked; // where the user's pictures are
    std::unique_ptr<QTemporaryDir> m_root;   // the app's folders
    QString m_folder;

    // Imports through the page as the picker answers it, and waits for the end.
    bool import(CustomBackgroundSettingsPageState &state, const QString &source)
    {
        // The spy must be attached before imageChosen, so that a signal sent during the call is
        // counted. In that case the wait is skipped, as it would only end on a further signal.
        QSignalSpy settled(&state, &CustomBackgroundSettingsPageState::importSettled);
        state.imageChosen(QUrl::fromLocalFile(source));
        if (settled.isEmpty() && !settled.wait(5000))
            return false;
        // False therefore means either a reported failure or five seconds without a signal.
        return settled.first().first().toBool();
    }

private Q_SLOTS:
    void init()
    {
        // Toasts and labels are compared as English text below.
        setAppLanguage(u"en"_s);
        AppSettings::useFreshDefaultsForTests();
        // The toast list is shared by the whole process; an entry left by an earlier test could
        // satisfy a later check.
        ToastList::instance().clear();
        // Replacing the pointers deletes the previous test's folders, as QTemporaryDir removes its
        // directory when destroyed.
        m_picked = std::make_unique<QTemporaryDir>();
        m_root = std::make_unique<QTemporaryDir>();
        // Only the path is made here, so an import without a prior mkpath also shows that the
        // folder is created on demand.
        m_folder = QDir(m_root->path()).filePath(u"vo_caches/bg"_s);
        StoragePaths::setBackgroundDir(m_folder);
    }

    void aPngIsCopiedWholeUnderAJpgName()
    {
        const QString png = writePng(m_picked->path(), u"picture.png"_s, 0xFF336699);
        const BackgroundImport imported = importBackgroundImage(png, m_folder, 1700000000123);
        QVERIFY(imported.path);
        // The time passed in becomes the base name, and .jpg is used whatever the source's
        // extension.
        QCOMPARE(QFileInfo(*imported.path).fileName(), u"1700000000123.jpg"_s);
        // Equal bytes mean the picture is copied and not re-encoded: the content is still PNG.
        QCOMPARE(bytesOf(*imported.path), bytesOf(png));
        // Nothing half-written stays beside it.
        QCOMPARE(entriesOf(m_folder), QStringList{u"1700000000123.jpg"_s});
    }

    // The same millisecond twice, or a clock stepped back onto an earlier
    // name: the file there is kept and the copy takes the next free name.
    void anImportNeverOverwrites()
    {
        QVERIFY(QDir().mkpath(m_folder));
        writeBytes(QDir(m_folder).filePath(u"5000.jpg"_s), "saved picture");
        writeBytes(QDir(m_folder).filePath(u"5001.jpg"_s), "another");
        const QString png = writePng(m_picked->path(), u"p.png"_s, 0xFFFF0000);
        // Starting from 5000, the names 5000.jpg and 5001.jpg are taken, so the copy lands on
        // 5002.jpg.
        const BackgroundImport imported = importBackgroundImage(png, m_folder, 5000);
        QVERIFY(imported.path);
        QCOMPARE(QFileInfo(*imported.path).fileName(), u"5002.jpg"_s);
        QCOMPARE(bytesOf(QDir(m_folder).filePath(u"5000.jpg"_s)), QByteArray("saved picture"));
        QCOMPARE(bytesOf(QDir(m_folder).filePath(u"5001.jpg"_s)), QByteArray("another"));
    }

    void whatIsNoPictureCopiesNothing_data()
    {
        QTest::addColumn<QString>("name");
        // True only for a file that can be read but holds no image; a source that is absent or is
        // a folder fails without this flag.
        QTest::addColumn<bool>("notAPicture");
        QTest::newRow("text named .png") << u"notes.png"_s << true;
        QTest::newRow("missing file") << u"gone.png"_s << false;
        QTest::newRow("a folder") << u"folder.png"_s << false;
    }
    void whatIsNoPictureCopiesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, notAPicture);
        const QString source = QDir(m_picked->path()).filePath(name);
        if (name == u"notes.png"_s)
            writeBytes(source, "just some text, not a picture");
        else if (name == u"folder.png"_s)
            QVERIFY(QDir().mkpath(source));
        // For gone.png neither branch above ran, so nothing exists at the source path.
        const BackgroundImport imported = importBackgroundImage(source, m_folder, 42);
        QVERIFY(!imported.path);
        QCOMPARE(imported.notAPicture, notAPicture);
        QVERIFY(entriesOf(m_folder).isEmpty());
    }

    // Kept paths count by what they name, however spelled; only regular files
    // go, and a link is neither followed nor removed.
    void pruneKeepsCanonicalMatchesAndTouchesOnlyFiles()
    {
        // Creates m_folder along with it. The subfolder lets the path with "sub/.." resolve and
        // shows that directories survive the pruning.
        QVERIFY(QDir().mkpath(m_folder + u"/sub"_s));
        const QDir dir(m_folder);
        for (const QString &name : {u"saved.jpg"_s, u"chosen.jpg"_s, u"stale.jpg"_s})
            writeBytes(dir.filePath(name), name.toUtf8());
        const QString outside = QDir(m_picked->path()).filePath(u"outside.jpg"_s);
        writeBytes(outside, "not the app's");
        QVERIFY(QFile::link(outside, dir.filePath(u"link.jpg"_s)));

        // As plain strings neither kept path equals its file's path: "/sub/../saved.jpg" resolves
        // to saved.jpg and "//chosen.jpg" to chosen.jpg. Comparing text would delete both;
        // comparing resolved paths leaves only stale.jpg to go.
        const QStringList deleted = pruneBackgroundFolder(
            m_folder, {m_folder + u"/sub/../saved.jpg"_s, m_folder + u"//chosen.jpg"_s});
        QCOMPARE(deleted, QStringList{dir.filePath(u"stale.jpg"_s)});
        QCOMPARE(entriesOf(m_folder),
                 (QStringList{u"chosen.jpg"_s, u"link.jpg"_s, u"saved.jpg"_s, u"sub"_s}));
        // Removing or writing through the link's target would show here.
        QCOMPARE(bytesOf(outside), QByteArray("not the app's"));
    }

    void twoImportsKeepTheSecondAndTheSavedPicture()
    {
        QVERIFY(QDir().mkpath(m_folder));
        const QString saved = QDir(m_folder).filePath(u"1.jpg"_s);
        // PNG bytes under a .jpg name, just as an import leaves them.
        writeBytes(saved, bytesOf(writePng(m_picked->path(), u"s.png"_s, 0xFF00FF00)));
        // Set before the page state is built, because the state takes its starting blur and
        // preview from the settings.
        AppSettings::theme().customBackground = saved;
        AppSettings::theme().customBackgroundBlur = 12.0;

        QString first;
        QString second;
        {
            // The state lives only in this block, so the checks after it see what is left once the
            // page closes without saving.
            CustomBackgroundSettingsPageState state;
            QCOMPARE(state.blurLevel(), 12.0);
            QCOMPARE(state.previewSource(), QUrl::fromLocalFile(saved));
            QVERIFY(import(state, writePng(m_picked->path(), u"a.png"_s, 0xFFFF0000)));
            first = state.chosenPath();
            QVERIFY(first.endsWith(u".jpg"_s));
            QCOMPARE(state.previewSource(), QUrl::fromLocalFile(first));
            QVERIFY(import(state, writePng(m_picked->path(), u"b.png"_s, 0xFF0000FF)));
            second = state.chosenPath();
            // Holds even when both imports fall in the same millisecond, since a taken name is
            // skipped.
            QVERIFY(second != first);
            // Nothing is saved by an import.
            QCOMPARE(AppSettings::theme().customBackground, saved);
        }
        // Polled, because the removal need not be finished when the state is destroyed. Once the
        // first import is gone, the survival of the other two files says something about the
        // clean-up.
        QTRY_VERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(second));
        QVERIFY(QFile::exists(saved));
        QCOMPARE(AppSettings::theme().customBackground, saved);
        QCOMPARE(AppSettings::theme().customBackgroundBlur, 12.0);
    }

    void cancelledOrFailedImportsToastAndKeepTheChoice()
    {
        // Declared before the state so that it outlives it; locals are destroyed in reverse order.
        ModalOverlayNotifier overlay;
        CustomBackgroundSettingsPageState state;
        state.setOverlay(&overlay);
        state.imageChoiceCancelled();
        // value(0) gives a default pair when the list is empty, so a missing toast fails the
        // comparison instead of reading out of range.
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"Import Failed"_s);
        // Without this the cancellation's toast would satisfy the check after the failed import.
        ToastList::instance().clear();
        const QString text = QDir(m_picked->path()).filePath(u"text.jpg"_s);
        writeBytes(text, "plain words");
        QVERIFY(!import(state, text));
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"Import Failed"_s);
        QVERIFY(state.chosenPath().isEmpty());
        QVERIFY(entriesOf(m_folder).isEmpty());
        // With nothing chosen or saved, the preview falls back to a picture from the app's
        // resources.
        QCOMPARE(state.previewSource().scheme(), u"qrc"_s);
    }

    void saveAndResetStoreTheirValuesAndToast()
    {
        ModalOverlayNotifier overlay;
        {
            CustomBackgroundSettingsPageState state;
            state.setOverlay(&overlay);
            // The label rounds 37.6 to 38, while save() stores the unrounded 37.6.
            state.moveBlur(37.6);
            QCOMPARE(state.blurText(), u"Blur Level: 38"_s);
            state.save();
            // No picture was chosen, so the setting stays unset rather than becoming an empty
            // path.
            QCOMPARE(AppSettings::theme().customBackground, std::nullopt);
            QCOMPARE(AppSettings::theme().customBackgroundBlur, 37.6);
            QCOMPARE(ToastList::instance().toasts().value(0).second, u"Save Success"_s);
        }
        ToastList::instance().clear();
        // A stored path whose file does not exist; the preview of the state built next must fall
        // back to the built-in picture.
        AppSettings::theme().customBackground = u"/nowhere/x.jpg"_s;
        CustomBackgroundSettingsPageState state;
        state.setOverlay(&overlay);
        QCOMPARE(state.previewSource().scheme(), u"qrc"_s);
        // Reset writes the settings at once; no save() follows it.
        state.reset();
        QCOMPARE(AppSettings::theme().customBackground, std::nullopt);
        QCOMPARE(AppSettings::theme().customBackgroundBlur, 0.0);
        QCOMPARE(state.blurLevel(), 0.0);
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"Save Success"_s);
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output in the same unit, hence the include
// below.
VELLORIA_TEST_GUI_MAIN(TestCustomBackground)
#include "tst_custombackground.moc"
