#pragma once

// Start-up: carries the user's settings into a freshly shipped Velora_Update.ini, which then
// replaces Velora.ini, and loads the process-wide configuration from the state folder. When
// the user's files live outside the installation, the installation's Velora.ini is taken into
// the state folder at the first start and whenever the installation ships another one. False
// after telling the user when there is no configuration file at all.
bool LoadConfiguration();
