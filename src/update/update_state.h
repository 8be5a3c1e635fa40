#pragma once

#include "core/xml_document.h"
#include "update/update_file_entry.h"

// What the update check learns at start-up and keeps for the rest of the run.
struct UpdateState {
    int installerFlag = 0;
    double currentVersion = 0;
    double newVersion = 0;
    UpdateFileList updateList;
    UpdateFileList installedList;
    XmlDocument updateDocument;
};
