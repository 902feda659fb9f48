/*
 * Collects a feedback type and turns it into a mail link handed to the system. The view sets the
 * type through choose, and sendFeedbackMail combines it with the package's version and build and
 * the current locale. A press without a type opens no mail but is counted, and that count alone
 * decides whether the latest log is offered. The overlay may be absent, so each toast checks it
 * first.
 */
#include "feedbackpagestate.h"

#include "core/appruntime.h"
#include "core/localization.h"
#include "core/logging.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/linkopener.h"
#include "ui/shell/menubarstate.h"

using namespace Qt::StringLiterals;

QString feedbackTypeLabel(FeedbackType type, bool chinese)
{
    switch (type) {
    case FeedbackType::problem:
        return chinese ? u"问题反馈"_s : u"Problem Feedback"_s;
    case FeedbackType::suggestion:
        return chinese ? u"功能建议"_s : u"Feature Request"_s;
    // Leaves the switch for the return below, which also labels a value outside the enum.
    case FeedbackType::other:
        break;
    }
    return chinese ? u"其他"_s : u"Other"_s;
}

QString feedbackMailAddress()
{
    return u"feedback@velloria.app"_s;
}

QString feedbackMailLink(const QString &version, const QString &build, FeedbackType type,
                         bool chinese)
{
    const QString subject = u"【Velloriav"_s + version + u'+' + build + u"】【"_s +
                            feedbackTypeLabel(type, chinese) + u"】"_s;
    // Percent-encoding yields only ASCII, so fromLatin1 loses nothing: the bracket 【 goes out as
    // %E3%80%90 and the "+" before the build as %2B.
    return u"mailto:"_s + feedbackMailAddress() + u"?subject="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(subject)) + u"&body="_s;
}

FeedbackPageState::FeedbackPageState(QObject *parent) : QObject(parent)
{
}

void FeedbackPageState::choose(int type)
{
    // The bounds rely on problem being declared first and other last.
    if (type < int(FeedbackType::problem) || type > int(FeedbackType::other) || type == m_chosen)
        return;
    m_chosen = type;
    Q_EMIT changed();
}

QVariantList FeedbackPageState::typeChoices() const
{
    QVariantList rows;
    for (const FeedbackType type :
         {FeedbackType::problem, FeedbackType::suggestion, FeedbackType::other})
        rows << QVariantMap{{u"value"_s, int(type)},
                            {u"label"_s, feedbackTypeLabel(type, isChineseLocale())}};
    return rows;
}

void FeedbackPageState::sendFeedbackMail()
{
    if (m_chosen < 0) {
        if (m_overlay)
            m_overlay->closeOverlayWithInfoToast(
                pickText(u"请选择反馈类型"_s, u"Please select feedback type"_s));
        // Choosing a type later does not reset this count. The signal makes the view read
        // showsLatestLog again, which turns true on the third such press.
        ++m_pressesWithoutType;
        Q_EMIT changed();
        return;
    }
    const PackageInfo &package = AppRuntime::packageInfo();
    const QString link = feedbackMailLink(package.version, package.buildNumber,
                                          FeedbackType(m_chosen), isChineseLocale());
    // Strict: the escapes go out exactly as written.
    if (openSystemUrl(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode)))
        return;
    logError(u"无法打开邮件应用"_s);
    if (m_overlay)
        m_overlay->closeOverlayWithErrorToast(
            pickText(u"无法打开邮件应用"_s, u"Cannot open email app"_s));
}

void FeedbackPageState::openIssuePage() const
{
    openExternalLink(projectRepositoryAddress());
}
