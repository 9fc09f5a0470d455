/*
 * Runs a seed tool: checks for one argument, makes the folder and calls the WriteSeeds linked in;
 * exits with 0, 1 on failure or 2 on misuse.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fuzz/seeds/SeedMain.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", argv[0], argv[1], error.message().c_str());
        return 1;
    }
    return WriteSeeds(argv[1]) ? 0 : 1;
}
