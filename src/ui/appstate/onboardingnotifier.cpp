/*
 * Holds the login flag and copies each assignment into AppRuntime before emitting changed; the
 * constructor uses the same setter, so the runtime gets the starting value too.
 */
#include "onboardingnotifier.h"

#include "core/appsettings.h"
#include "servers/musicserversettings.h"
#include "servers/serverruntime.h"

OnboardingNotifier::OnboardingNotifier(QObject *parent) : QObject(parent)
{
    // Settings that are not loaded count as no server, and the short circuit avoids reading them.
    setShowOnboarding(!AppSettings::isLoaded() || AppSettings::musicServer().servers().isEmpty());
}

OnboardingNotifier *OnboardingNotifier::create(QQmlEngine *, QJSEngine *)
{
    return new OnboardingNotifier();
}

void OnboardingNotifier::setShowOnboarding(bool show)
{
    m_showOnboarding = show;
    AppRuntime::setLoginRequired(show);
    Q_EMIT changed();
}
