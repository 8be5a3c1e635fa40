#pragma once

#include <QString>

struct UpdateFileEntry;

// Downloaded files wait in the update folder (AppPaths::UpdateFolder) until the next start of
// the program removes it.

// Where the download of entry is stored: the update folder followed by the path part of its
// srcpath (http or https). Empty when that path part would lead outside the update folder.
QString LocalUpdateFile(const UpdateFileEntry& entry);

// Where entry is copied to: the install root followed by its despath. Empty when the despath
// would lead outside the install root.
QString InstallTarget(const UpdateFileEntry& entry);

// Deletes the update folder with everything in it; true when the folder itself is gone. A file
// that cannot be deleted leaves its folders in place.
bool ClearUpdateFolder();
