// The process entry: builds the command line the entry expects and runs it on the
// real devices.
#include <string>

#include "platform/Platform.h"
#include "shell/WinMain.h"

namespace {
// Options keep their dash; every other argument is a value and is quoted, because the
// entry reads values such as "-Path" only when they are in double quotes.
std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        if (argv[i][0] == '-') {
            line += argv[i];
        } else {
            line += '"';
            line += argv[i];
            line += '"';
        }
    }
    return line;
}
}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseReal();
    std::string line = JoinCommandLine(argc, argv);
    // SW_SHOWNORMAL
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
