#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ServerLoginController;

// What the login pages typed.
struct LoginInput {
    QString username;
    QString password;
    QString address;
    // A QuickConnect ID, or an address when it holds "." or ":".
    QString quickConnect;
    std::optional<QString> otpCode;
    // The two-factor page sends the code for the server of the first attempt.
    bool otpRetry = false;
};

// Signs in to a new server from what the login pages typed; every outcome ends
// as the controller's login state (a success only once the old library is
// cleared). Never fails.
QCoro::Task<> submitLogin(ServerLoginController *controller, LoginInput input);

// Clears the previous server's library and resets the library's settings, then
// makes the pending server current. A failure ends the login in fail.
QCoro::Task<> resetLibraryAfterLogin(ServerLoginController *controller);

// The reset's work on disk, which the storage floor installs at start-up
// (installLoginFileSteps); without it the files stay.
struct LoginFileSteps {
    // Deletes every audio file (the audio and image caches, the downloads)
    // and gives the count; fails at the first that cannot be deleted.
    std::function<QCoro::Task<int>()> deleteAudioFiles;
    // Empties the song and cover caches and the download folder, logging
    // what it cannot delete.
    std::function<QCoro::Task<>()> clearFolders;
};
void setLoginFileSteps(LoginFileSteps steps);

// Tries the Plex server chosen after the sign-in; when one of its lines
// answers, the login ends as any other (library reset, then success). False
// leaves the choice open and marked failed, so another server can be tried.
QCoro::Task<bool> connectSelectedPlexServer(ServerLoginController *controller);
