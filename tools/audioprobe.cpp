// audioprobe: prints the header of an audio file.
//
//   audioprobe file
//
// A wave dictionary (a file holding a 0x809 container, or its 0x80A chunk directly) gives
// each wave's name, rate, bits, channels, decoder, frames and length; a stream file
// (".rws") gives its block size, its segments (size, blocks, length, loop starts) and its
// tracks (format, rate, channels, bytes per block, frame unit). A file the readers refuse
// ends the run with their message and exit code 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/AudioProbe.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: audioprobe file\n");
        return 1;
    }
    const std::string name = argv[1];
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "audioprobe: %s: cannot be read\n", name.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string text, error;
    if (!testdata::AudioProbeDescribe(bytes, &text, &error)) {
        std::fprintf(stderr, "audioprobe: %s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
