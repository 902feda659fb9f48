/*
 * Supplies the about page with the installed version and the update status, and answers its taps.
 * The update values are worked out from the version notifier on each read, and its change signal
 * is passed on so that bindings read them again. The notifier is looked up in componentComplete();
 * before that, or if none is found, no update is reported and canShowUpdate() is false.
 */
#include "aboutpagemodel.h"

#include "core/appruntime.h"
#include "core/localization.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/versionupdatenotifier.h"
#include "ui/components/toolbarmodel.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"
#include "ui/shell/linkopener.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

QString versionTapToastText(int taps, bool chinese)
{
    const QString n = QString::number(taps);
    return chinese
               ? u"你已经连续点击"_s + n + u"次了，你是不是想干点什么？"_s
               : u"You have tapped "_s + n + u" times in a row, are you trying to do something?"_s;
}

QString updateStatusText(bool updateAvailable, bool chinese)
{
    if (updateAvailable)
        return chinese ? u"有新版本"_s : u"New version available"_s;
    return chinese ? u"已是最新版本"_s : u"Already the latest version"_s;
}

AboutPageModel::AboutPageModel(QObject *parent) : QObject(parent)
{
}

void AboutPageModel::componentComplete()
{
    m_versions = appNotifier<VersionUpdateNotifier>(this);
    if (m_versions)
        connect(m_versions, &VersionUpdateNotifier::changed, this, &AboutPageModel::changed);
    // Sent even without a notifier, since bindings may have read the values before the lookup.
    Q_EMIT changed();
}

QString AboutPageModel::versionText() const
{
    const PackageInfo &info = AppRuntime::packageInfo();
    // Version 1.2.0 with build 45 reads "1.2.0 (45)"; without a build number it is "1.2.0" alone,
    // with no empty brackets.
    if (info.buildNumber.isEmpty())
        return info.version;
    return info.version + u" ("_s + info.buildNumber + u")"_s;
}

bool AboutPageModel::updateAvailable() const
{
    return m_versions && isUpdateAvailable(*m_versions);
}

QString AboutPageModel::updateStatus() const
{
    return updateStatusText(updateAvailable(), isChineseLocale());
}

bool AboutPageModel::canShowUpdate() const
{
    return m_versions && m_versions->hasLatest();
}

void AboutPageModel::tapVersion()
{
    // Counted before the text is made, so the first tap reports 1.
    ++m_tapCount;
    Q_EMIT tapCountChanged();
    const QString text = versionTapToastText(m_tapCount, isChineseLocale());
    if (auto *overlay = appNotifier<ModalOverlayNotifier>(this))
        overlay->closeOverlayWithInfoToast(text);
    else
        ToastList::instance().showInfo(text);
}

void AboutPageModel::openFeedback()
{
    Router::instance().push(u"/settings/feedback"_s);
}

void AboutPageModel::openWebsite()
{
    ::openWebsite();
}
