#pragma once

#include <QString>

// Start-up: carries the user's settings into a freshly shipped Velora_Update.ini, which then
// replaces Velora.ini, and loads the process-wide configuration from folder. False after
// telling the user when there is no configuration file at all.
bool LoadConfiguration(const QString& folder);
