#pragma once

// The server registry in the preferences store ("music_server", without
// secrets) and its accounts' secrets in the secure store.

// Makes reading the registry a part of loadSettings (core/settingsstore.h):
// the stored registry with its accounts' secrets, or a new one without
// servers. An unreadable text is first copied aside under a backup key.
void installMusicServerLoad();

// Stores the registry held in AppSettings and its accounts' secrets.
void saveMusicServerConfig();
// The registry's change callback.
void saveMusicServerOnChange();
