#pragma once

#include "desktop/appaudiohandler.h"

// The now-playing surfaces of the shell: the main window's title and the
// status-bar controller made at start-up.
class ShellNowPlayingSurfaces : public NowPlayingSurfaces {
public:
    void setWindowTitle(const QString &title) override;
    bool hasStatusBar() const override;
    void showStatusButtons(const QStringList &buttons) override;
    void updateStatusLyric(const QString &lyric) override;
};
