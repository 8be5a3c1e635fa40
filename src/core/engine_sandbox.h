#pragma once

// The web engine's sandbox does not start for the superuser. A process running as root starts
// the engine without it and says so in the log; for every other user it stays on. Call once,
// before the engine starts.
void SwitchOffEngineSandboxForSuperUser();
