#pragma once

#include "core/log.h"

#include <QStringList>
#include <QTemporaryDir>

// Installs a log of its own for as long as it lives and reads back what was written.
class LogCapture final {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts of the lines written so far, time stamps removed.
    QStringList Lines() const;

private:
    QTemporaryDir m_dir;
    Log m_log;
};
