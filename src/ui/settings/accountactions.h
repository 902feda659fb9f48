#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ModalOverlayNotifier;
class OnboardingNotifier;
class PlayerManager;

// The account tiles of the settings overview: the saved password and the
// logout.

// Signs in with a throw-away copy of the current server that carries
// `password` for the current account; none when the server accepted it,
// else "Wrong password". The registry is left as it was.
QCoro::Task<std::optional<QString>> checkNewPassword(QString password);

// Keeps an accepted password for the current account, saves the registry
// (the password goes to the secure store only) and starts a forced sync.
void storeNewPassword(const QString &password);

// The password dialog of `view`'s window; an accepted password is stored.
QCoro::Task<> changeSavedPassword(QPointer<QObject> view);

// The confirmed logout: pauses the output, forgets the saved queue, stops the
// sync at its next page and the running download, announces the logout and
// lays the login over the window. Deletes nothing else: the next login
// clears the old account's library.
QCoro::Task<> logoutAndReset(PlayerManager &manager, QPointer<OnboardingNotifier> onboarding,
                             QPointer<ModalOverlayNotifier> overlay);
