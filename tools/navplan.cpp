// navplan: loads a game's data folder headless, plays its first level until its common
// sector is active, and asks the path-finding service for a journey across it:
//
//   navplan level-folder x0 z0 x1 z1 [--png out.png]
//
// Both ends are located on the navigation data (Locate, then LocateOnGround for their
// height; an end that no area holds stays at height 0 with no area) and a travel request
// is made for a character of the default kind and size that stops at blocked cells. Then
// frames run, and after each the next point is asked for (GetNextPoint; frame 0 asks
// before any frame has run): one line per frame with the status and, when one was handed
// out, the point, its area and at a leg's end the next area; until the target is reached
// (130), the request fails, or 2000 frames have passed. The last line says which. With
// --png the areas' grids are drawn (one block of pixels per cell, +z up, blocked cells
// dark, the doors' boxes green, the area borders white) with the route's points joined in
// red, the start blue and the target yellow.
//
// Exit codes: 0 answered (whether a route was found or not), 1 the folder or its data could
// not be loaded, the level has no navigation data, or the picture could not be written;
// 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessLevel.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "platform/PngFile.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr int kMaxFrames = 2000;
// Pixels per cell side in the picture, fewer when the areas would not fit.
constexpr int32_t kCellPixels = 8;
constexpr int32_t kMaxPictureSide = 4096;

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "navplan: %s\nusage: navplan level-folder x0 z0 x1 z1 [--png out.png]\n", a_szWhy);
    return kBadArguments;
}

int Refuse(const std::string& a_Why) {
    std::fprintf(stderr, "navplan: %s\n", a_Why.c_str());
    return kBadData;
}

std::string Vector(const CVector3& a_V) {
    char szText[96];
    std::snprintf(szText, sizeof(szText), "(%.4f %.4f %.4f)", double(a_V.x), double(a_V.y), double(a_V.z));
    return szText;
}

// The status word with the names of its bits.
std::string StatusText(uint32_t a_ui32Status) {
    static const char* const s_aszBits[] = {"failed", "ok",      "busy",    "start-lost", "target-lost",
                                            "overflow", "leg-end", "arrived", "leg-search", "route-search"};
    std::string names;
    for (uint32_t i = 0; i < sizeof(s_aszBits) / sizeof(s_aszBits[0]); ++i)
        if (a_ui32Status & (1u << i)) {
            if (!names.empty()) names.push_back(',');
            names.append(s_aszBits[i]);
        }
    return std::to_string(a_ui32Status) + " (" + (names.empty() ? "idle" : names) + ")";
}

// One end of the journey: located, then put on the ground when it can be.
void PlaceEnd(CKSrvPathFinding* a_pService, const char* a_szName, float x, float z, CKPFPosition* a_pOut) {
    a_pOut->m_Point = CVector3{x, 0.0f, z};
    a_pOut->m_i16Node = -1;
    const bool bLocated = a_pService->Locate(a_pOut);
    const bool bGround = bLocated && a_pService->LocateOnGround(a_pOut);
    std::printf("%s: %s node=%d ground=%s\n", a_szName, Vector(a_pOut->m_Point).c_str(), int(a_pOut->m_i16Node),
                bGround ? "yes" : "no");
}

// ---- the picture ------------------------------------------------------------------------

struct Picture {
    int32_t width = 0, height = 0;
    float minX = 0, maxZ = 0, pixelsPerUnit = 1;
    std::vector<uint8_t> rgba;

    void Put(int32_t x, int32_t y, const uint8_t a_Colour[3]) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::memcpy(&rgba[(size_t(y) * size_t(width) + size_t(x)) * 4], a_Colour, 3);
    }
    // Halfway between the pixel and the colour.
    void Tint(int32_t x, int32_t y, const uint8_t a_Colour[3]) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        for (int i = 0; i < 3; ++i) p[i] = uint8_t((p[i] + a_Colour[i]) / 2);
    }
    int32_t PixelX(float x) const { return int32_t(std::floor((x - minX) * pixelsPerUnit)); }
    int32_t PixelY(float z) const { return int32_t(std::floor((maxZ - z) * pixelsPerUnit)); }
    // The pixels of the world rectangle, through a_Paint (Put or Tint).
    template <class Paint>
    void Rect(float x0, float z0, float x1, float z1, Paint a_Paint) {
        for (int32_t y = PixelY(z1); y < PixelY(z0); ++y)
            for (int32_t x = PixelX(x0); x < PixelX(x1); ++x) a_Paint(x, y);
    }
    void Outline(const CAxisAlignedBox& a_Box, const uint8_t a_Colour[3]) {
        const int32_t x0 = PixelX(a_Box.m_Min.x), x1 = PixelX(a_Box.m_Max.x) - 1;
        const int32_t y0 = PixelY(a_Box.m_Max.z), y1 = PixelY(a_Box.m_Min.z) - 1;
        for (int32_t x = x0; x <= x1; ++x) Put(x, y0, a_Colour), Put(x, y1, a_Colour);
        for (int32_t y = y0; y <= y1; ++y) Put(x0, y, a_Colour), Put(x1, y, a_Colour);
    }
    void Line(const CVector3& a, const CVector3& b, const uint8_t a_Colour[3]) {
        const int32_t x0 = PixelX(a.x), y0 = PixelY(a.z), x1 = PixelX(b.x), y1 = PixelY(b.z);
        const int32_t steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
        for (int32_t i = 0; i <= steps; ++i)
            Put(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, a_Colour);
    }
    void Dot(const CVector3& a_Point, int32_t a_i32Half, const uint8_t a_Colour[3]) {
        for (int32_t dy = -a_i32Half; dy <= a_i32Half; ++dy)
            for (int32_t dx = -a_i32Half; dx <= a_i32Half; ++dx)
                Put(PixelX(a_Point.x) + dx, PixelY(a_Point.z) + dy, a_Colour);
    }
};

constexpr uint8_t kBlockedColour[3] = {60, 60, 70};
constexpr uint8_t kDoorColour[3] = {40, 200, 60};
constexpr uint8_t kBorderColour[3] = {255, 255, 255};
constexpr uint8_t kRouteColour[3] = {220, 30, 30};
constexpr uint8_t kStartColour[3] = {40, 90, 255};
constexpr uint8_t kTargetColour[3] = {250, 220, 0};

// The areas' grids, their doors and the route's points (the start first, the target last
// when it was reached).
bool DrawPicture(CKSrvPathFinding* a_pService, const std::vector<CVector3>& a_Route, const CKPFPosition& a_Target,
                 bool a_bArrived, const std::string& a_Path, std::string* a_pWhy) {
    const uint16_t ui16Nodes = a_pService->GetNodeCount();
    float minX = a_pService->GetNode(0)->m_Grid.m_Box.m_Min.x, maxX = a_pService->GetNode(0)->m_Grid.m_Box.m_Max.x;
    float minZ = a_pService->GetNode(0)->m_Grid.m_Box.m_Min.z, maxZ = a_pService->GetNode(0)->m_Grid.m_Box.m_Max.z;
    for (uint16_t i = 1; i < ui16Nodes; ++i) {
        const CAxisAlignedBox& box = a_pService->GetNode(i)->m_Grid.m_Box;
        minX = std::min(minX, box.m_Min.x), maxX = std::max(maxX, box.m_Max.x);
        minZ = std::min(minZ, box.m_Min.z), maxZ = std::max(maxZ, box.m_Max.z);
    }
    Picture picture;
    const float fSpan = std::max(maxX - minX, maxZ - minZ);
    picture.pixelsPerUnit = std::min(float(kCellPixels) * g_fPFInvCellSize, float(kMaxPictureSide) / fSpan);
    picture.minX = minX;
    picture.maxZ = maxZ;
    picture.width = std::max(1, int32_t(std::ceil((maxX - minX) * picture.pixelsPerUnit)));
    picture.height = std::max(1, int32_t(std::ceil((maxZ - minZ) * picture.pixelsPerUnit)));
    picture.rgba.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;

    const float fCell = g_fPFCellSize;
    // A gap of a pixel between cells when they are large enough to show it.
    const float fGap = kCellPixels * g_fPFInvCellSize <= picture.pixelsPerUnit ? 1.0f / picture.pixelsPerUnit : 0.0f;
    // Costs as the step-cost table stands after the journey, whose mover selected no kind;
    // the blocked bits count.
    for (uint16_t i = 0; i < ui16Nodes; ++i) {
        CKPFGrid& grid = a_pService->GetNode(i)->m_Grid;
        grid.m_CellMap.SetIgnoreBlocked(false);
        for (uint8_t r = 0; r < grid.m_CellMap.m_ui8Rows; ++r)
            for (uint8_t c = 0; c < grid.m_CellMap.m_ui8Columns; ++c) {
                const uint8_t ui8Cost = grid.m_CellMap.GetStepCost({c, r});
                // Cheap cells light, dearer ones darker.
                const uint8_t ui8Grey = uint8_t(230 - 20 * std::min<int>(ui8Cost - 1, 6));
                const uint8_t aColour[3] = {ui8Grey, ui8Grey, ui8Grey};
                const uint8_t* pColour = CKPFCellMap::IsBlockedCost(ui8Cost) ? kBlockedColour : aColour;
                const float x0 = grid.m_Box.m_Min.x + float(c) * fCell, z0 = grid.m_Box.m_Min.z + float(r) * fCell;
                picture.Rect(x0, z0 + fGap, x0 + fCell - fGap, z0 + fCell,
                             [&](int32_t x, int32_t y) { picture.Put(x, y, pColour); });
            }
    }
    for (uint16_t i = 0; i < ui16Nodes; ++i) {
        const CKPFGraphNode* pNode = a_pService->GetNode(i);
        for (uint16_t t = 0; t < pNode->m_ui16TransitionCount; ++t) {
            const CKPFGraphTransition* pTransition = pNode->m_ppTransitions[t];
            for (uint32_t k = 0; pTransition && k < pTransition->m_ui32CrossingCount; ++k) {
                const CAxisAlignedBox& door = pTransition->m_pCrossings[k].m_FirstBox;
                picture.Rect(door.m_Min.x, door.m_Min.z, door.m_Max.x, door.m_Max.z,
                             [&](int32_t x, int32_t y) { picture.Tint(x, y, kDoorColour); });
            }
        }
    }
    for (uint16_t i = 0; i < ui16Nodes; ++i) picture.Outline(a_pService->GetNode(i)->m_Grid.m_Box, kBorderColour);
    for (size_t i = 1; i < a_Route.size(); ++i) picture.Line(a_Route[i - 1], a_Route[i], kRouteColour);
    const int32_t i32Dot = std::max(1, int32_t(picture.pixelsPerUnit * fCell) / 4);
    for (size_t i = 1; i < a_Route.size(); ++i) picture.Dot(a_Route[i], i32Dot / 2, kRouteColour);
    if (!a_Route.empty()) picture.Dot(a_Route.front(), i32Dot, kStartColour);
    picture.Dot(a_Target.m_Point, i32Dot, a_bArrived ? kTargetColour : kRouteColour);
    return platform::WritePng(a_Path.c_str(), picture.width, picture.height, picture.rgba.data(), a_pWhy);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 8) return Usage("wrong number of arguments");
    float afEnds[4] = {0, 0, 0, 0};
    for (int i = 2; i < 6; ++i)
        if (!headless::ParseNumber(argv[i], &afEnds[i - 2]))
            return Usage((std::string("not a finite number: ") + argv[i]).c_str());
    const std::string folder = argv[1];
    if (folder.empty()) return Usage("no level folder");
    std::string png;
    if (argc == 8) {
        if (std::strcmp(argv[6], "--png") != 0) return Usage((std::string("unknown option: ") + argv[6]).c_str());
        png = argv[7];
        if (png.empty()) return Usage("no picture file after --png");
    }

    std::string why;
    headless::HeadlessLevel game;
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) return Refuse(why);
    auto* pService = CKSrvPathFinding::Get();
    if (!pService) return Refuse(folder + ": there is no path-finding service");
    if (pService->GetNodeCount() == 0) return Refuse(folder + ": the level has no navigation data");

    CKPFPosition from, to;
    PlaceEnd(pService, "from", afEnds[0], afEnds[1], &from);
    PlaceEnd(pService, "to", afEnds[2], afEnds[3], &to);
    CKPFMover mover;
    InitPathFollowParams(&mover);
    mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
    const uint8_t ui8Slot = pService->StartSearch(&from, &to, &mover);
    if (ui8Slot == CKSrvPathFinding::kNoSlot) return Refuse(folder + ": every search slot is busy");

    std::vector<CVector3> route = {from.m_Point};
    uint32_t ui32Status = 0;
    int16_t i16Current = from.m_i16Node;
    // Frame 0 is the request as made, before any frame has searched.
    int iFrame = 0;
    for (; iFrame <= kMaxFrames; ++iFrame) {
        if (iFrame > 0 && !RunGameFrame()) return Refuse(folder + ": the game stopped");
        int16_t i16Node = -1;
        CVector3 point{0, 0, 0};
        ui32Status = pService->GetNextPoint(ui8Slot, &i16Node, &point);
        if (ui32Status & (PF_FAILED | PF_BUSY)) {
            std::printf("frame %d: status=%s\n", iFrame, StatusText(ui32Status).c_str());
            if (ui32Status & PF_FAILED) break;
            continue;
        }
        // The point lies in the current area; at a leg's end the next area is written.
        std::printf("frame %d: status=%s point=%s node=%d", iFrame, StatusText(ui32Status).c_str(),
                    Vector(point).c_str(), int(i16Current));
        if (ui32Status & PF_LEG_END) {
            std::printf(" next-node=%d", int(i16Node));
            i16Current = i16Node;
        }
        std::printf("\n");
        route.push_back(point);
        if (ui32Status & PF_ARRIVED) break;
    }
    const bool bArrived = (ui32Status & PF_ARRIVED) != 0;
    if (bArrived)
        std::printf("result: arrived frames=%d points=%zu\n", iFrame, route.size() - 1);
    else if (ui32Status & PF_FAILED)
        std::printf("result: failed status=%u frames=%d\n", unsigned(ui32Status), iFrame);
    else
        std::printf("result: unfinished status=%u frames=%d\n", unsigned(ui32Status), kMaxFrames);
    pService->GetSlot(ui8Slot)->Reset();
    std::fflush(stdout);
    if (!png.empty() && !DrawPicture(pService, route, to, bArrived, png, &why)) return Refuse(why);
    return 0;
}
