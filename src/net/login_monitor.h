#pragma once

#include <QString>

// Tells the site's login monitor that a login succeeded: opens the address with the agent
// name "Velora AdMonitor Session" and the cookies the program holds for it, and closes it
// again without reading anything. Blocks until the site has answered or the attempt has failed; a
// failure only writes its error text to the log. Only http and https addresses are opened.
void SendLoginMonitorRequest(const QString& address);
