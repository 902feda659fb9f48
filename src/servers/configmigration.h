#pragma once

// Configurations written before the server registry existed kept their one
// server inside "library_settings"; this turns it into a configured server once.

// Converts a version-0 configuration and raises the version to 1.
void migrateConfig0To1();

// Makes migrateConfig0To1 the one migration that the settings load runs.
void installConfigMigrations();
