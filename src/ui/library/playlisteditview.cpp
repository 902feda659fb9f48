/*
 * Carries out the prompts and progress of playlist edits on top of a QML engine's overlay. Each
 * showing method looks the overlay notifier up again through a guarded engine pointer and does
 * nothing when none is found, so a view can outlive its window. Questions and panels are
 * coroutines that suspend until the overlay gives a result, while the loading box and the closing
 * toasts return at once. A second adapter wraps the same view for the playback engine's favourite
 * changes, and the free functions at the end build the view and connect the song menus to the add
 * sheet.
 */
#include "playlisteditview.h"

#include "core/localization.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/playviewcontext.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/modulepanels.h"
#include "ui/settings/downloadsettingsdialogstate.h"
#include "ui/songmenu/songpanels.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// The favourite changes of the playback engine show their progress here.
class EditPlayViewContext : public PlayViewContext {
public:
    // Shares ownership of the view, so the view stays alive for as long as a favourite change
    // still holds this context.
    explicit EditPlayViewContext(std::shared_ptr<PlaylistEditView> view) : m_view(std::move(view))
    {
    }
    void showLoadingOverlay() override { m_view->showLoadingOverlay(); }
    void showLoadingProgress(double progress, const QString &text) override
    {
        m_view->showLoadingProgress(progress, text);
    }
    void closeModalOverlay() override
    {
        // The context's close returns nothing while the view's is a task, so the task is started
        // and not awaited. A caller must not take the overlay to be gone when this returns.
        fireAndForget(m_view->closeModalOverlay(), u"关闭弹窗失败："_s);
    }
    void closeOverlayWithInfoToast(const QString &text) override
    {
        m_view->closeOverlayWithInfoToast(text);
    }
    // Ignored on purpose of the interface: a favourite change made through this view leaves the
    // playing page as it is.
    void setNowPlayingOpen(bool) override {}

private:
    std::shared_ptr<PlaylistEditView> m_view;
};

// Gives the synchronous name check the coroutine form the dialog's validator takes. The text comes
// by value so that the coroutine frame owns it.
QCoro::Task<std::optional<QString>> checkPlaylistName(QString text)
{
    co_return playlistNameProblem(text);
}

class EnginePlaylistEditView : public PlaylistEditView {
public:
    // The engine is not owned; the QPointer member turns null once the engine is destroyed, even
    // in the middle of an edit.
    explicit EnginePlaylistEditView(QQmlEngine *engine) : m_engine(engine) {}

    void showLoadingOverlay() override
    {
        if (auto *notifier = overlay())
            notifier->openLoadingOverlay();
    }
    void showLoadingProgress(double progress, const QString &text) override
    {
        if (auto *notifier = overlay())
            notifier->openLoadingOverlay(progress, text);
    }
    // Not a coroutine itself: it hands on the notifier's own task, so the caller awaits that one
    // directly.
    QCoro::Task<> closeModalOverlay() override
    {
        if (auto *notifier = overlay())
            return notifier->closeModalOverlay();
        // With no overlay the caller still needs a task to await, so an empty coroutine is called
        // on the spot. The lambda captures nothing, which matters because the closure is gone at
        // the end of this statement, while the task may live on.
        return []() -> QCoro::Task<> { co_return; }();
    }
    void closeOverlayWithInfoToast(const QString &text) override
    {
        if (auto *notifier = overlay())
            notifier->closeOverlayWithInfoToast(text);
    }
    void closeOverlayWithSuccessToast(const QString &text) override
    {
        if (auto *notifier = overlay())
            notifier->closeOverlayWithSuccessToast(text);
    }
    void closeOverlayWithErrorToast(const QString &text) override
    {
        if (auto *notifier = overlay())
            notifier->closeOverlayWithErrorToast(text);
    }

    QCoro::Task<bool> confirmRemoval(QString message) override
    {
        ModalOverlayOptions options;
        options.centeredInLandscape = true;
        options.centeredInPortrait = true;
        QVariantMap properties;
        properties.insert(u"message"_s, message);
        const QVariant result =
            co_await showModulePanel(m_engine, u"RemoveSongsConfirmDialog"_s, properties, options);
        // A panel that ends without a value gives an invalid QVariant, and that counts as a no,
        // just like an explicit false. Removal therefore goes ahead only on a true result.
        co_return result.isValid() && result.toBool();
    }

    QCoro::Task<std::optional<QString>> askPlaylistName(QString title, QString initialText) override
    {
        auto *routes = appNotifier<DialogRoutes>(m_engine.data());
        // Without dialog routes the answer is the same as for a dismissed dialog, so callers need
        // no extra case.
        if (!routes)
            co_return std::nullopt;
        TextInputDialogOptions options;
        options.title = title;
        options.initialText = initialText;
        options.hint = pickText(u"请输入歌单名"_s, u"Please enter playlist name"_s);
        // The dialog gets the same rule as playlistNameProblem, so a name of blanks such as "  "
        // is held back there with the message.
        options.validator = &checkPlaylistName;
        co_return co_await routes->showTextInputDialog(std::move(options));
    }

    QCoro::Task<> showAddToPlaylistSheet(QStringList songIds) override
    {
        // The leading :: is needed: inside the class the plain name finds this member, which takes
        // no engine, and the call would not compile.
        co_await ::showAddToPlaylistSheet(m_engine, std::move(songIds));
    }
    QCoro::Task<> showDeleteSongsDialog(QList<LibrarySong> songs) override
    {
        co_await openDeleteLocalFilesDialog(m_engine, std::move(songs));
    }
    QCoro::Task<> showDownloadDialog(QList<LibrarySong> songs) override
    {
        co_await showDownloadSettingsDialog(m_engine.data(), std::move(songs));
    }

private:
    ModalOverlayNotifier *overlay() const
    {
        return appNotifier<ModalOverlayNotifier>(m_engine.data());
    }

    QPointer<QQmlEngine> m_engine;
};

} // namespace

// The result is a problem, not a success flag: "Rock" gives none, while "" and "   " give the
// message to show.
std::optional<QString> playlistNameProblem(const QString &name)
{
    if (!isBlank(name))
        return std::nullopt;
    return pickText(u"请输入歌单名"_s, u"Please enter playlist name"_s);
}

std::shared_ptr<PlayViewContext> PlaylistEditView::playViewContext()
{
    // shared_from_this needs the view to be owned by a shared_ptr already; on a view built on the
    // stack it throws std::bad_weak_ptr.
    return std::make_shared<EditPlayViewContext>(shared_from_this());
}

std::shared_ptr<PlaylistEditView> playlistEditView(QQmlEngine *engine)
{
    return std::make_shared<EnginePlaylistEditView>(engine);
}

QCoro::Task<> showAddToPlaylistSheet(QQmlEngine *engine, QStringList songIds)
{
    QVariantMap properties;
    properties.insert(u"songIds"_s, songIds);
    co_await showModulePanel(engine, u"AddToPlaylistSheet"_s, std::move(properties));
}

void installAddToPlaylistSheet()
{
    // The opener keeps no engine of its own; it gets one with each call, so the sheet opens in the
    // window whose menu asked.
    setAddToPlaylistSheetOpener([](QQmlEngine *engine, QStringList songIds) {
        return showAddToPlaylistSheet(engine, std::move(songIds));
    });
}
