#pragma once

#include <QString>

// Start-up: carries the user's settings into a freshly shipped Velora_Update.ini, which then
// replaces Velora.ini, and loads the process-wide configuration from folder. Returns 1, or 0
// after telling the user when there is no configuration file at all.
int LoadConfiguration(const QString& folder);

// The installed version in the per-user store. Each returns 1 on success, 0 on failure;
// a version that cannot be read leaves currentVersion unchanged.
int LoadVersion(double& currentVersion);
int SaveVersion(double currentVersion);
