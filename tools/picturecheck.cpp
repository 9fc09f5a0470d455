// Looks at a picture the program wrote and says whether it shows a scene rather than a
// cleared screen: enough distinct colours, and no single colour covering most of it; with
// --blue-region, whether a rectangle of it (fractions of the width and height from the top
// left: x0,y0,x1,y1) is blue on the whole, as a menu panel over the scene makes it; with
// --colour-inside (repeatable), whether the pixels of exactly that colour (a text's, which
// the scene's lit and blended pixels hardly ever are) lie inside a rectangle: at least 40
// of them inside, and outside at most 2 % of that count, so that a label drawn beyond its
// panel fails.
//   picturecheck picture.png [--min-colours N] [--max-share S] [--blue-region x0,y0,x1,y1]
//                [--colour-inside RRGGBB,x0,y0,x1,y1]...
// Prints the figures; exit code 0 when the picture passes, 1 when not, 2 on bad use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PngFile.h"

namespace {

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool ValidRect(const Rect& r) { return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= 1 && r.y1 <= 1 && r.x0 < r.x1 && r.y0 < r.y1; }

struct ColourInside {
    uint32_t rgb = 0;  // red in the low byte, as the pixels are counted
    Rect rect;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s picture.png [--min-colours N] [--max-share S] [--blue-region x0,y0,x1,y1]\n",
                     argv[0]);
        return 2;
    }
    long minColours = 64;
    double maxShare = 0.6;
    bool bRegion = false;
    double region[4] = {};
    std::vector<ColourInside> colours;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--min-colours") == 0) {
            minColours = std::strtol(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--max-share") == 0) {
            maxShare = std::strtod(argv[i + 1], nullptr);
        } else if (std::strcmp(argv[i], "--blue-region") == 0) {
            bRegion = std::sscanf(argv[i + 1], "%lf,%lf,%lf,%lf", &region[0], &region[1], &region[2], &region[3]) == 4 &&
                      region[0] >= 0 && region[1] >= 0 && region[2] <= 1 && region[3] <= 1 && region[0] < region[2] &&
                      region[1] < region[3];
            if (!bRegion) {
                std::fprintf(stderr, "--blue-region wants x0,y0,x1,y1 within 0 to 1\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--colour-inside") == 0) {
            unsigned int hex = 0;
            ColourInside c;
            if (std::sscanf(argv[i + 1], "%6x,%lf,%lf,%lf,%lf", &hex, &c.rect.x0, &c.rect.y0, &c.rect.x1, &c.rect.y1) != 5 ||
                !ValidRect(c.rect)) {
                std::fprintf(stderr, "--colour-inside wants RRGGBB,x0,y0,x1,y1 within 0 to 1\n");
                return 2;
            }
            c.rgb = (hex >> 16 & 0xFF) | (hex & 0xFF00) | (hex & 0xFF) << 16;
            colours.push_back(c);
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
    bool bBlue = true;
    if (bRegion) {
        // Blue on the whole: the mean blue clearly above the mean red and green.
        constexpr double kMargin = 15.0;
        double sums[3] = {};
        size_t pixels = 0;
        for (int32_t y = int32_t(region[1] * height); y < int32_t(region[3] * height); ++y)
            for (int32_t x = int32_t(region[0] * width); x < int32_t(region[2] * width); ++x, ++pixels)
                for (int c = 0; c < 3; ++c) sums[c] += rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
        for (double& sum : sums) sum = pixels ? sum / double(pixels) : 0.0;
        bBlue = pixels && sums[2] >= sums[0] + kMargin && sums[2] >= sums[1] + kMargin;
        std::printf("region mean red %.0f, green %.0f, blue %.0f\n", sums[0], sums[1], sums[2]);
    }
    bool bInside = true;
    for (const ColourInside& c : colours) {
        constexpr size_t kLeastInside = 40;
        size_t inside = 0, outside = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                if ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) != c.rgb) continue;
                const bool bIn = x >= int32_t(c.rect.x0 * width) && x < int32_t(c.rect.x1 * width) &&
                                 y >= int32_t(c.rect.y0 * height) && y < int32_t(c.rect.y1 * height);
                ++(bIn ? inside : outside);
            }
        const bool bPass = inside >= kLeastInside && outside * 50 <= inside;
        std::printf("colour %02X%02X%02X: %zu pixels inside, %zu outside%s\n", c.rgb & 0xFF, c.rgb >> 8 & 0xFF,
                    c.rgb >> 16 & 0xFF, inside, outside, bPass ? "" : " (fails)");
        bInside = bInside && bPass;
    }
    return static_cast<long>(counts.size()) >= minColours && share <= maxShare && bBlue && bInside ? 0 : 1;
}
