#pragma once

#include <QString>

// Where an update file is fetched from: the host and path parts of its srcpath, an http or an
// https address. Both parts are empty for any other address or one without a "/" after its
// host.
struct UpdateSource {
    QString host;
    QString path;
    bool secure = false;
};

UpdateSource SourceOf(const QString& srcpath);
