// Looks at a picture the program wrote and says whether it shows a scene rather than a
// cleared screen: enough distinct colours, and no single colour covering most of it.
//   picturecheck picture.png [--min-colours N] [--max-share S]
// Prints the figures; exit code 0 when the picture passes, 1 when not, 2 on bad use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PngFile.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s picture.png [--min-colours N] [--max-share S]\n", argv[0]);
        return 2;
    }
    long minColours = 64;
    double maxShare = 0.6;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--min-colours") == 0) {
            minColours = std::strtol(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--max-share") == 0) {
            maxShare = std::strtod(argv[i + 1], nullptr);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!platform::ReadPng(argv[1], &width, &height, &rgba, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::unordered_map<uint32_t, size_t> counts;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        ++counts[uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16];
    size_t most = 0;
    for (const auto& entry : counts) most = entry.second > most ? entry.second : most;
    const double share = rgba.empty() ? 1.0 : double(most) / double(rgba.size() / 4);
    std::printf("%dx%d, %zu colours, the commonest covers %.1f%%\n", width, height, counts.size(), share * 100.0);
    return static_cast<long>(counts.size()) >= minColours && share <= maxShare ? 0 : 1;
}
