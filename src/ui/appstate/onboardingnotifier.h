#pragma once

#include <QObject>
#include <QQmlEngine>

// Whether the home shell covers its content with the login: true when made
// with no configured server; the login and the logout set it afterwards.
class OnboardingNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY changed)
public:
    explicit OnboardingNotifier(QObject *parent = nullptr);
    static OnboardingNotifier *create(QQmlEngine *, QJSEngine *);

    bool showOnboarding() const { return m_showOnboarding; }
    // Stores and notifies, also when the value stays.
    void setShowOnboarding(bool show);

Q_SIGNALS:
    void changed();

private:
    bool m_showOnboarding = true;
};
