#pragma once

// The installed version in the per-user store. Each returns whether it succeeded; a version
// that cannot be read leaves currentVersion unchanged.
bool LoadVersion(double& currentVersion);
bool SaveVersion(double currentVersion);
