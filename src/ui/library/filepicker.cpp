/*
 * Asks the user for a file through a QML dialog and returns its local path, or nothing. Opening
 * and saving differ only in the properties they prepare; one shared coroutine creates the dialog,
 * waits for its answer and converts the URL. The dialog reports back by calling finish() on a
 * receiver object that lives in the coroutine's frame. A picker installed beforehand takes the
 * place of the dialog altogether.
 */
#include "filepicker.h"

#include "core/localization.h"
#include "core/logging.h"
#include "ui/overlay/modulepanels.h"

#include <QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

// What the dialog hands back; the first answer counts.
class FileDialogAnswer : public QObject {
    Q_OBJECT
public:
    // The flag and URL are stored before the signal goes out, because the waiting coroutine reads
    // them when it resumes. A later call cannot replace the URL.
    Q_INVOKABLE void finish(const QString &url)
    {
        if (m_done)
            return;
        m_done = true;
        m_url = url;
        Q_EMIT finished();
    }
    bool done() const { return m_done; }
    const QString &url() const { return m_url; }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    QString m_url;
};

namespace {

// Returned by reference so that setFilePicker() can assign through it. It stays null until then.
std::shared_ptr<FilePicker> &installedPicker()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}

// Prefers a root window of the engine, visible or not, and then any visible Quick window. Null
// means there is nothing to attach a dialog to.
QQuickWindow *windowOf(QQmlEngine *engine)
{
    if (auto *app = qobject_cast<QQmlApplicationEngine *>(engine)) {
        for (QObject *root : app->rootObjects())
            if (auto *window = qobject_cast<QQuickWindow *>(root))
                return window;
    }
    // A window the engine did not load itself (a view made in C++).
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            return quick;
    return nullptr;
}

QStringList nameFilters(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << u"*."_s + extension;
    // A single filter with all patterns: "m3u" and "txt" give "Playlist (*.m3u *.txt)". Extensions
    // are therefore passed without a dot.
    return {pickText(u"歌单"_s, u"Playlist"_s) + u" ("_s + patterns.join(u' ') + u')'};
}

class EngineFilePicker : public FilePicker {
public:
    explicit EngineFilePicker(QQmlEngine *engine) : m_engine(engine) {}

    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) override
    {
        QVariantMap properties{{u"title"_s, title},
                               {u"fileMode"_s, 0}, // FileDialog.OpenFile
                               {u"nameFilters"_s, nameFilters(extensions)}};
        co_return co_await runDialog(m_engine, std::move(properties));
    }

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QStringList extensions) override
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVariantMap properties{
            {u"title"_s, title},
            {u"fileMode"_s, 2}, // FileDialog.SaveFile
            {u"nameFilters"_s, nameFilters(extensions)},
            {u"currentFolder"_s, QUrl::fromLocalFile(folder)},
            {u"selectedFile"_s, QUrl::fromLocalFile(QDir(folder).filePath(suggestedName))}};
        // The properties carry the suggested name as a full file URL inside the documents folder.
        co_return co_await runDialog(m_engine, std::move(properties));
    }

private:
    // Static, with parameters by value, so the frame reads nothing from the picker while the
    // dialog is open. The engine pointer turns null if the engine is gone, which gives no file.
    static QCoro::Task<std::optional<QString>> runDialog(QPointer<QQmlEngine> engine,
                                                         QVariantMap properties)
    {
        QQuickWindow *window = engine ? windowOf(engine) : nullptr;
        if (!window)
            co_return std::nullopt;
        QQmlComponent component(engine, moduleComponentUrl(u"FilePickerDialog"_s));
        // Declared before the dialog, so on an early return the dialog is destroyed first and
        // never holds a dead receiver.
        FileDialogAnswer answer;
        properties.insert(u"receiver"_s, QVariant::fromValue<QObject *>(&answer));
        properties.insert(u"parentWindow"_s, QVariant::fromValue<QObject *>(window));
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
        if (!dialog) {
            logError(u"打开文件对话框失败："_s + component.errorString());
            co_return std::nullopt;
        }
        // Keeps the QML garbage collector from deleting an object that the unique_ptr owns.
        QQmlEngine::setObjectOwnership(dialog.get(), QQmlEngine::CppOwnership);
        QMetaObject::invokeMethod(dialog.get(), "open");
        // A dialog that could not show would never answer.
        if (!answer.done() && !dialog->property("visible").toBool())
            co_return std::nullopt;
        // If finish() was already called during open(), its signal has passed, and waiting for it
        // now would never end.
        if (!answer.done())
            co_await qCoro(&answer, &FileDialogAnswer::finished);
        // The coroutine may resume from within the dialog's own handler, so deletion is left to
        // the event loop.
        dialog.release()->deleteLater();
        const QString path = QUrl(answer.url()).toLocalFile();
        // Empty when the answer held no URL or one that is not a local file.
        if (path.isEmpty())
            co_return std::nullopt;
        co_return path;
    }

    QPointer<QQmlEngine> m_engine;
};

} // namespace

// An installed picker is shared by all callers and ignores `engine`; otherwise each call makes a
// new one bound to it.
std::shared_ptr<FilePicker> filePicker(QQmlEngine *engine)
{
    if (installedPicker())
        return installedPicker();
    return std::make_shared<EngineFilePicker>(engine);
}

// Passing null brings back the dialog-based picker.
void setFilePicker(std::shared_ptr<FilePicker> picker)
{
    installedPicker() = std::move(picker);
}

#include "filepicker.moc"
