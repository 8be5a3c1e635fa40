// A stand-in for another running copy of the program, driven by test_log:
//   log_writer_helper <log path> <text>
// opens the log, prints "open" or "closed", and writes the text as one stamped line.
#include "core/log.h"

#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    Log log(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", log.IsOpen() ? "open" : "closed");
    std::fflush(stdout);
    log.WriteLine(QString::fromLocal8Bit(argv[2]));
    return 0;
}
