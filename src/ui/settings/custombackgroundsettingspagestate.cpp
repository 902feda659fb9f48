/*
 * Keeps a picture and a blur level as a working copy that starts from the stored theme settings
 * and goes back to them only through save or reset. A picked file comes in through imageChosen to
 * importImage, which copies it into the background folder off the UI loop and then makes the copy
 * the choice. Save and reset both end in announceAndToast. The destructor prunes the folder down
 * to the choice and the saved picture.
 */
#include "custombackgroundsettingspagestate.h"

#include "backgroundimages.h"
#include "core/appsettings.h"
#include "core/clock.h"
#include "core/localization.h"
#include "core/offloop.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "storage/storagepaths.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/homeshellstate.h"
#include "ui/theme/appearancenotifier.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Until the settings are loaded this hands out one process-wide default object, so the page reads
// and writes without checking; announceAndToast does not save what lands there.
ThemeSettings &held()
{
    static ThemeSettings unloaded;
    return AppSettings::isLoaded() ? AppSettings::theme() : unloaded;
}

std::optional<QString> nonEmpty(const std::optional<QString> &path)
{
    return path && !path->isEmpty() ? path : std::nullopt;
}

} // namespace

void pruneBackgroundImages(const std::optional<QString> &chosen)
{
    QStringList keep;
    if (const std::optional<QString> path = nonEmpty(chosen))
        keep << *path;
    // The saved picture is kept even when another is chosen: leaving without Save must not delete
    // the file the settings still name.
    if (const std::optional<QString> saved = nonEmpty(held().customBackground))
        keep << *saved;
    const QString folder = StoragePaths::backgroundDir();
    if (folder.isEmpty())
        return;
    // Folder and list are captured by value because the job may still run after the page is
    // destroyed.
    auto prune = [folder, keep] { pruneBackgroundFolder(folder, keep); };
    fireAndForget(runOffLoop(prune), u"清理背景图片失败："_s);
}

CustomBackgroundSettingsPageState::CustomBackgroundSettingsPageState(QObject *parent)
    : QObject(parent), m_chosen(nonEmpty(held().customBackground))
{
    const std::optional<double> blur = held().customBackgroundBlur;
    // NaN has to be caught before the clamp, which would pass it through. A stored 130 opens as
    // 100, a missing or infinite value as 0.
    m_blur = blur && std::isfinite(*blur) ? std::clamp(*blur, 0.0, 100.0) : 0.0;
}

CustomBackgroundSettingsPageState::~CustomBackgroundSettingsPageState()
{
    pruneBackgroundImages(m_chosen);
}

void CustomBackgroundSettingsPageState::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

QUrl CustomBackgroundSettingsPageState::previewSource() const
{
    if (m_chosen && QFileInfo(*m_chosen).isFile())
        return QUrl::fromLocalFile(*m_chosen);
    return HomeShellState::defaultBackground();
}

QString CustomBackgroundSettingsPageState::blurText() const
{
    return pickText(u"模糊程度: "_s, u"Blur Level: "_s) + QString::number(std::lround(m_blur));
}

void CustomBackgroundSettingsPageState::pickBackgroundImage()
{
    if (m_importing)
        return;
    Q_EMIT imagePickerRequested();
}

void CustomBackgroundSettingsPageState::imageChosen(const QUrl &file)
{
    if (m_importing)
        return;
    const QString source = file.isLocalFile() ? file.toLocalFile() : QString();
    if (source.isEmpty()) {
        failImport();
        return;
    }
    fireAndForget(importImage(source), u"导入背景图片失败："_s);
}

void CustomBackgroundSettingsPageState::imageChoiceCancelled()
{
    failImport();
}

void CustomBackgroundSettingsPageState::failImport()
{
    if (m_overlay)
        m_overlay->closeOverlayWithErrorToast(pickText(u"导入失败"_s, u"Import Failed"_s));
    Q_EMIT importSettled(false);
}

QCoro::Task<> CustomBackgroundSettingsPageState::importImage(QString source)
{
    // Taken before the wait, since the page can be destroyed while the copy runs; after it no
    // member may be touched until this was tested.
    QPointer<CustomBackgroundSettingsPageState> self = this;
    // Raised before the first suspension, so a second pick during the copy is ignored by
    // pickBackgroundImage and imageChosen.
    m_importing = true;
    Q_EMIT importingChanged();
    const QString folder = StoragePaths::backgroundDir();
    const qint64 now = appClock().now().toMSecsSinceEpoch();
    auto copy = [source, folder, now] { return importBackgroundImage(source, folder, now); };
    const BackgroundImport imported = co_await runOffLoop(copy);
    if (!self) {
        // The page went meanwhile: the copy is nobody's choice.
        pruneBackgroundImages(std::nullopt);
        co_return;
    }
    m_importing = false;
    Q_EMIT importingChanged();
    if (imported.notAPicture) {
        failImport();
        co_return;
    }
    // No path without notAPicture ends quietly: the view is told, but there is no toast and the
    // former choice stays.
    if (!imported.path) {
        Q_EMIT importSettled(false);
        co_return;
    }
    m_chosen = imported.path;
    Q_EMIT changed();
    Q_EMIT importSettled(true);
}

void CustomBackgroundSettingsPageState::moveBlur(double level)
{
    if (!std::isfinite(level))
        return;
    m_blur = std::clamp(level, 0.0, 100.0);
    Q_EMIT changed();
}

void CustomBackgroundSettingsPageState::save()
{
    held().customBackground = m_chosen;
    held().customBackgroundBlur = m_blur;
    announceAndToast();
}

void CustomBackgroundSettingsPageState::reset()
{
    // Reset stores at once, without a Save, and writes the blur as 0 rather than as none.
    held().customBackground.reset();
    held().customBackgroundBlur = 0.0;
    m_chosen.reset();
    m_blur = 0;
    Q_EMIT changed();
    announceAndToast();
}

void CustomBackgroundSettingsPageState::announceAndToast()
{
    if (AppSettings::isLoaded())
        saveThemeSettings();
    if (auto *appearance = appNotifier<AppearanceNotifier>(this))
        appearance->notify();
    if (m_overlay)
        m_overlay->closeOverlayWithSuccessToast(pickText(u"保存成功"_s, u"Save Success"_s));
}
