// Starts Velora from the launcher's own folder and ends at once, whatever happens.
#include <climits>
#include <spawn.h>
#include <string>
#include <unistd.h>

namespace {

constexpr char kProgramName[] = "Velora";

std::string OwnFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

void StartDetached(const std::string& program) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return;
    // A session of its own, so the program outlives the launcher and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn(&child, program.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
}

} // namespace

int main() {
    const std::string folder = OwnFolder();
    if (!folder.empty())
        StartDetached(folder + kProgramName);
    return 0;
}
