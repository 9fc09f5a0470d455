// The path-finding service's travel requests on a generated world of 200 x 200 cells split
// into 10 x 10 areas of 20 x 20 cells, beside a plain A* over the same 40,000 cells in the
// same run. Each area's border cells are blocked except where a door (a transition each
// way with one crossing) leads into a neighbour, a fifth of the cells inside are blocked
// or dearer at random, and the far corner's area holds a walled pocket.
//   - Route/typical: journeys between random free cells of different areas, each a travel
//     request run to its end: StartSearch, then Update and GetNextPoint until it arrives
//     (the route of areas, then one leg search per area crossed);
//   - PlainAStar/typical: the same journeys, one A* (std::priority_queue, Manhattan
//     distance, the same step costs) over the whole grid;
//   - Route/unreachable and PlainAStar/unreachable: the worst case, a journey from the
//     first area into the pocket: the service finds the route of areas and every leg but
//     the last; the plain A* searches every cell it can reach.
// Before the runs the set-up checks that both arrive on every typical journey and both
// fail on the unreachable one, and that a pass over all the journeys allocates nothing
// (the C library's blocks and the engine heap's both counted); each benchmark checks the
// same over its own iterations. The ratios printed are the service's time over the plain
// A*'s.
#include <benchmark/benchmark.h>

#include "BenchLoader.h"
#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKServiceManager.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/collision/NavigationRecords.h"

using namespace testdata;

namespace {

constexpr int32_t kAreas = 10;      // per side
constexpr int32_t kAreaCells = 20;  // per side
constexpr int32_t kCells = kAreas * kAreaCells;
constexpr int32_t kDoorWidth = 3;
constexpr float kHeight = 4.0f;
constexpr uint8_t kFloor = 1, kMud = 2, kBlocked = 7;
constexpr uint32_t kJourneys = 64;
// The pocket: a ring of blocked cells round the middle of the last area.
constexpr int32_t kPocketAt = kCells - kAreaCells / 2;
// A leaf of the quadtree covers at most this many cells a side.
constexpr int32_t kLeafSide = 25;

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

uint32_t g_ui32Seed = 2024;
uint32_t RandomBelow(uint32_t a_ui32Limit) {
    g_ui32Seed = g_ui32Seed * 1664525u + 1013904223u;
    return (g_ui32Seed >> 8) % a_ui32Limit;
}

struct Journey {
    CKPFPosition from, to;
    uint32_t fromCell, toCell;
};

struct Bench {
    std::filesystem::path m_Folder;
    CKLoadingManager* m_pLoading = nullptr;
    CKLevel* m_pLevel = nullptr;
    CKServiceManager* m_pServices = nullptr;
    CKSrvPathFinding* m_pService = nullptr;
    std::vector<uint8_t> m_Terrain;  // kCells x kCells, x + z x kCells
    std::vector<Journey> m_Journeys;
    Journey m_Unreachable{};
    CKPFMover m_Mover{};
    StepTimer m_Timer;
};
Bench g_Bench;

// ---- the world -----------------------------------------------------------------------

uint8_t& TerrainAt(int32_t x, int32_t z) { return g_Bench.m_Terrain[size_t(z) * kCells + size_t(x)]; }

// A door across the seam between the area at (ax, az) and its neighbour in +x (or +z):
// the first free cell along the seam, then kDoorWidth cells, open on both sides and one
// cell deeper into each area. Returns that first cell's offset along the seam.
int32_t OpenDoor(int32_t ax, int32_t az, bool a_bAlongX) {
    const int32_t i32Along = 2 + int32_t(RandomBelow(kAreaCells - 4 - kDoorWidth));
    for (int32_t k = 0; k < kDoorWidth; ++k)
        for (int32_t depth = -2; depth < 2; ++depth) {
            const int32_t seam = (a_bAlongX ? ax + 1 : az + 1) * kAreaCells + depth;
            const int32_t across = (a_bAlongX ? az : ax) * kAreaCells + i32Along + k;
            if (a_bAlongX)
                TerrainAt(seam, across) = kFloor;
            else
                TerrainAt(across, seam) = kFloor;
        }
    return i32Along;
}

// The crossing from one side of a door to the other: the door's cells in the leaving
// area's seam column (or row) over the middle of the opening, the arriving area's beside
// them; the side says which way the door faces (0 +x, 1 -x, 2 +z, 3 -z).
NavCrossingSpec DoorCrossing(int32_t a_i32Seam, int32_t a_i32Along, bool a_bAlongX, bool a_bForward) {
    const float fSeam = float(a_i32Seam), fLo = float(a_i32Along) + 0.5f, fHi = float(a_i32Along + kDoorWidth) - 0.5f;
    auto box = [&](float a, float b, std::array<float, 3>* pMin, std::array<float, 3>* pMax) {
        *pMin = a_bAlongX ? std::array<float, 3>{a, 0.0f, fLo} : std::array<float, 3>{fLo, 0.0f, a};
        *pMax = a_bAlongX ? std::array<float, 3>{b, kHeight, fHi} : std::array<float, 3>{fHi, kHeight, b};
    };
    NavCrossingSpec crossing;
    const float fBefore = fSeam - 1.0f, fAfter = fSeam + 1.0f;
    box(a_bForward ? fBefore : fSeam, a_bForward ? fSeam : fAfter, &crossing.firstMin, &crossing.firstMax);
    box(a_bForward ? fSeam : fBefore, a_bForward ? fAfter : fSeam, &crossing.secondMin, &crossing.secondMax);
    const uint32_t ui32Side = (a_bAlongX ? 0u : 2u) + (a_bForward ? 0u : 1u);
    crossing.key = 128u | (ui32Side << 8);
    return crossing;
}

void MakeTerrain() {
    Bench& b = g_Bench;
    b.m_Terrain.assign(size_t(kCells) * kCells, kFloor);
    for (int32_t z = 0; z < kCells; ++z)
        for (int32_t x = 0; x < kCells; ++x) {
            const uint32_t ui32Roll = RandomBelow(100);
            const bool bBorder = x % kAreaCells == 0 || x % kAreaCells == kAreaCells - 1 || z % kAreaCells == 0 ||
                                 z % kAreaCells == kAreaCells - 1;
            TerrainAt(x, z) = bBorder || ui32Roll < 12 ? kBlocked : ui32Roll < 20 ? kMud : kFloor;
        }
    for (int32_t d = -2; d <= 2; ++d)
        for (int32_t e = -2; e <= 2; ++e)
            TerrainAt(kPocketAt + d, kPocketAt + e) = (d == -2 || d == 2 || e == -2 || e == 2) ? kBlocked : kFloor;
}

// The quadtree over [x0, x0 + side) x [z0, z0 + side): branches down to leaves that list
// the areas overlapping their square.
int32_t AddQuadTree(std::vector<Record>* a_pBranches, std::vector<Record>* a_pLeaves, int32_t x0, int32_t z0,
                    int32_t a_i32Side) {
    if (a_i32Side <= kLeafSide) {
        std::vector<uint16_t> areas;
        for (int32_t az = z0 / kAreaCells; az <= (z0 + a_i32Side - 1) / kAreaCells; ++az)
            for (int32_t ax = x0 / kAreaCells; ax <= (x0 + a_i32Side - 1) / kAreaCells; ++ax)
                areas.push_back(uint16_t(az * kAreas + ax));
        a_pLeaves->push_back(NavLeafRecord(areas));
        return Ref(class_ids::CKQuadTreeLeaf, uint32_t(a_pLeaves->size() - 1));
    }
    const int32_t half = a_i32Side / 2;
    const std::array<int32_t, 4> children = {AddQuadTree(a_pBranches, a_pLeaves, x0, z0, half),
                                             AddQuadTree(a_pBranches, a_pLeaves, x0, z0 + half, half),
                                             AddQuadTree(a_pBranches, a_pLeaves, x0 + half, z0, half),
                                             AddQuadTree(a_pBranches, a_pLeaves, x0 + half, z0 + half, half)};
    a_pBranches->push_back(NavBranchRecord(children, x0 + half, z0 + half));
    return Ref(class_ids::CKQuadTreeBranch, uint32_t(a_pBranches->size() - 1));
}

bool WriteLevel(std::string* a_pError) {
    Bench& b = g_Bench;
    MakeTerrain();
    // Doors between neighbours, each way: the transitions of area (ax, az) in the order
    // +x, -x, +z, -z.
    std::vector<std::vector<NavTransitionSpec>> doors(size_t(kAreas) * kAreas);
    auto area = [](int32_t ax, int32_t az) { return uint32_t(az * kAreas + ax); };
    for (int32_t az = 0; az < kAreas; ++az)
        for (int32_t ax = 0; ax < kAreas; ++ax)
            for (bool bAlongX : {true, false}) {
                if ((bAlongX ? ax : az) + 1 >= kAreas) continue;
                const int32_t i32Along = OpenDoor(ax, az, bAlongX) + (bAlongX ? az : ax) * kAreaCells;
                const int32_t i32Seam = ((bAlongX ? ax : az) + 1) * kAreaCells;
                const uint32_t near = area(ax, az), far = bAlongX ? area(ax + 1, az) : area(ax, az + 1);
                NavTransitionSpec there, back;
                there.target = Ref(class_ids::CKPFGraphNode, far);
                there.crossings = {DoorCrossing(i32Seam, i32Along, bAlongX, true)};
                back.target = Ref(class_ids::CKPFGraphNode, near);
                back.crossings = {DoorCrossing(i32Seam, i32Along, bAlongX, false)};
                doors[near].push_back(there);
                doors[far].push_back(back);
            }
    std::vector<Record> nodes, transitions;
    std::vector<int32_t> nodeRefs;
    for (int32_t az = 0; az < kAreas; ++az)
        for (int32_t ax = 0; ax < kAreas; ++ax) {
            NavNodeSpec node;
            node.grid.min = {float(ax * kAreaCells), 0.0f, float(az * kAreaCells)};
            node.grid.max = {float((ax + 1) * kAreaCells), kHeight, float((az + 1) * kAreaCells)};
            for (int32_t z = az * kAreaCells; z < (az + 1) * kAreaCells; ++z) {
                std::string row;
                for (int32_t x = ax * kAreaCells; x < (ax + 1) * kAreaCells; ++x) row += char('0' + TerrainAt(x, z));
                node.grid.rows.push_back(row);
            }
            for (const NavTransitionSpec& door : doors[area(ax, az)]) {
                node.transitions.push_back(Ref(class_ids::CKPFGraphTransition, uint32_t(transitions.size())));
                transitions.push_back(NavTransitionRecord(door));
            }
            nodeRefs.push_back(Ref(class_ids::CKPFGraphNode, uint32_t(nodes.size())));
            nodes.push_back(NavNodeRecord(node));
        }
    std::vector<Record> branches, leaves;
    const int32_t half = kCells / 2;
    const std::array<int32_t, 4> quarters = {AddQuadTree(&branches, &leaves, 0, 0, half),
                                             AddQuadTree(&branches, &leaves, 0, half, half),
                                             AddQuadTree(&branches, &leaves, half, 0, half),
                                             AddQuadTree(&branches, &leaves, half, half, half)};

    LevelFileWriter level;
    auto created = [&](const CKClassIdentity& a_Class, const std::vector<Record>& a_Records) {
        const uint16_t ui16Count = uint16_t(a_Records.size());
        level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex).Created(ui16Count, ui16Count).records =
            a_Records;
    };
    LevelSpec levelSpec;
    levelSpec.sectorRefs = {Ref(class_ids::CKSector, 0)};
    level.Class(class_ids::CKLevel.m_ui16Category, class_ids::CKLevel.m_ui16ClassIndex).Existing(1).records = {
        LevelRecord(levelSpec)};
    SectorSpec sector;
    sector.box = BoxSpec::Around(float(half), 0.0f, float(half), float(kCells));
    created(class_ids::CKSector, {SectorRecord(sector)});
    created(class_ids::CKPFGraphNode, nodes);
    created(class_ids::CKPFGraphTransition, transitions);
    created(class_ids::CKQuadTreeBranch, branches);
    created(class_ids::CKQuadTreeLeaf, leaves);
    NavServiceSpec service;
    service.nodes = nodeRefs;
    service.rootChildren = quarters;
    service.centreColumn = service.centreRow = service.halfWidth = service.halfDepth = half;
    level.Class(class_ids::CKSrvPathFinding.m_ui16Category, class_ids::CKSrvPathFinding.m_ui16ClassIndex)
        .Existing(1)
        .records = {NavServiceRecord(service)};

    return WriteBenchLevel("navigation", level.Build(), &b.m_Folder, a_pError);
}

bool SetUpEngine(std::string* a_pError) {
    Bench& b = g_Bench;
    platform::Platform::UseNull();
    StartBenchLoader(b.m_Folder, &b.m_pLoading, &b.m_pLevel);
    // The service manager makes the services; the level's record reaches the path-finding
    // service through it.
    b.m_pServices = static_cast<CKServiceManager*>(CreateObjectById(CKServiceManager::kClassId));
    CKYellowPages::SetServiceManager(b.m_pServices);
    if (!b.m_pLoading || !b.m_pLevel || !b.m_pServices || b.m_pServices->Init(GetApplicationRecord()) != 1 ||
        !(b.m_pService = CKSrvPathFinding::Get())) {
        *a_pError = "the engine did not start";
        return false;
    }
    if (b.m_pLoading->ImportKLevel(1) != 1) {
        *a_pError = b.m_pLoading->GetLastError();
        return false;
    }
    if (b.m_pService->GetNodeCount() != kAreas * kAreas) {
        *a_pError = "the service holds " + std::to_string(b.m_pService->GetNodeCount()) + " areas";
        return false;
    }
    InitPathFollowParams(&b.m_Mover);
    b.m_Mover.m_ui32Flags |= CKPFMover::kHonourBlocked;
    return true;
}

// ---- the plain A* ----------------------------------------------------------------------

// A* over the whole grid: four neighbours, the step cost of the cell entered, the
// Manhattan distance as the estimate. Its buffers are sized once; a search stamps the
// cells it reaches instead of clearing them.
class PlainAStar {
public:
    PlainAStar() : m_Stamp(size_t(kCells) * kCells, 0), m_Cost(m_Stamp.size()), m_Parent(m_Stamp.size()) {
        m_Open.Reserve(4 * m_Stamp.size());
        m_Route.reserve(m_Stamp.size());
    }

    // The number of cells on the route from start to goal, 0 when there is none.
    uint32_t Search(uint32_t a_ui32Start, uint32_t a_ui32Goal) {
        ++m_ui32Search;
        m_Open.Clear();
        m_Route.clear();
        const int32_t gx = int32_t(a_ui32Goal % kCells), gz = int32_t(a_ui32Goal / kCells);
        auto estimate = [&](uint32_t c) { return float(std::abs(int32_t(c % kCells) - gx) + std::abs(int32_t(c / kCells) - gz)); };
        Reach(a_ui32Start, 0.0f, a_ui32Start);
        m_Open.push({estimate(a_ui32Start), a_ui32Start});
        while (!m_Open.empty()) {
            const Open top = m_Open.top();
            m_Open.pop();
            const float fCost = m_Cost[top.cell];
            if (top.estimate > fCost + estimate(top.cell)) continue;  // a stale entry
            if (top.cell == a_ui32Goal) {
                for (uint32_t c = a_ui32Goal; c != a_ui32Start; c = m_Parent[c]) m_Route.push_back(c);
                m_Route.push_back(a_ui32Start);
                return uint32_t(m_Route.size());
            }
            const int32_t x = int32_t(top.cell % kCells), z = int32_t(top.cell / kCells);
            const int32_t aNext[4][2] = {{x, z - 1}, {x + 1, z}, {x, z + 1}, {x - 1, z}};
            for (const auto& next : aNext) {
                if (next[0] < 0 || next[1] < 0 || next[0] >= kCells || next[1] >= kCells) continue;
                const uint32_t n = uint32_t(next[1] * kCells + next[0]);
                const uint8_t ui8Step = CKPFCellMap::StepCostOf(g_Bench.m_Terrain[n]);
                if (CKPFCellMap::IsBlockedCost(ui8Step)) continue;
                const float fNew = fCost + float(ui8Step);
                if (m_Stamp[n] == m_ui32Search && m_Cost[n] <= fNew) continue;
                Reach(n, fNew, top.cell);
                m_Open.push({fNew + estimate(n), n});
            }
        }
        return 0;
    }

private:
    struct Open {
        float estimate;
        uint32_t cell;
        bool operator>(const Open& a_Other) const { return estimate > a_Other.estimate; }
    };
    // A priority queue whose storage is kept between searches.
    class OpenList : public std::priority_queue<Open, std::vector<Open>, std::greater<Open>> {
    public:
        void Reserve(size_t a_Count) { c.reserve(a_Count); }
        void Clear() { c.clear(); }
    };

    void Reach(uint32_t a_ui32Cell, float a_fCost, uint32_t a_ui32Parent) {
        m_Stamp[a_ui32Cell] = m_ui32Search;
        m_Cost[a_ui32Cell] = a_fCost;
        m_Parent[a_ui32Cell] = a_ui32Parent;
    }

    std::vector<uint32_t> m_Stamp;
    std::vector<float> m_Cost;
    std::vector<uint32_t> m_Parent;
    OpenList m_Open;
    std::vector<uint32_t> m_Route;
    uint32_t m_ui32Search = 0;
};
PlainAStar* g_pPlain = nullptr;

// ---- the service -----------------------------------------------------------------------

// A travel request run to its end: the last status (130 arrived, else a failure) and the
// number of points handed out.
uint32_t Travel(const Journey& a_Journey, uint32_t* a_pui32Points) {
    CKSrvPathFinding* pService = g_Bench.m_pService;
    const uint8_t ui8Slot = pService->StartSearch(&a_Journey.from, &a_Journey.to, &g_Bench.m_Mover);
    uint32_t ui32Status = PF_FAILED, ui32Points = 0;
    for (int iGuard = 0; ui8Slot != CKSrvPathFinding::kNoSlot && iGuard < 100000; ++iGuard) {
        int16_t i16Node = -1;
        CVector3 point;
        ui32Status = pService->GetNextPoint(ui8Slot, &i16Node, &point);
        if (ui32Status & PF_BUSY) {
            pService->Update(&g_Bench.m_Timer);
            continue;
        }
        if (ui32Status & (PF_FAILED | PF_ARRIVED)) break;
        ++ui32Points;
    }
    if (ui8Slot != CKSrvPathFinding::kNoSlot) pService->GetSlot(ui8Slot)->Reset();
    if (a_pui32Points) *a_pui32Points = ui32Points + ((ui32Status & PF_ARRIVED) ? 1 : 0);
    return ui32Status;
}

// A random free cell of an area, with its position located.
bool PlaceInArea(uint32_t a_ui32Area, CKPFPosition* a_pPosition, uint32_t* a_pui32Cell) {
    const int32_t ax = int32_t(a_ui32Area % kAreas), az = int32_t(a_ui32Area / kAreas);
    for (int iTry = 0; iTry < 1000; ++iTry) {
        const int32_t x = ax * kAreaCells + 1 + int32_t(RandomBelow(kAreaCells - 2));
        const int32_t z = az * kAreaCells + 1 + int32_t(RandomBelow(kAreaCells - 2));
        if (TerrainAt(x, z) == kBlocked) continue;
        a_pPosition->m_Point = CVector3{float(x) + 0.5f, 0.0f, float(z) + 0.5f};
        a_pPosition->m_i16Node = -1;
        *a_pui32Cell = uint32_t(z * kCells + x);
        return g_Bench.m_pService->Locate(a_pPosition) && a_pPosition->m_i16Node == int16_t(a_ui32Area);
    }
    return false;
}

// Journeys between areas that the plain A* and the service both complete (random blocks
// can wall a door off inside its area, which the route of areas cannot know), and the
// journey into the pocket, which both must fail.
bool MakeJourneys(std::string* a_pError) {
    Bench& b = g_Bench;
    uint32_t ui32Tried = 0, ui32Areas = 0;
    while (b.m_Journeys.size() < kJourneys && ui32Tried++ < 20 * kJourneys) {
        Journey journey{};
        const uint32_t ui32From = RandomBelow(kAreas * kAreas), ui32To = RandomBelow(kAreas * kAreas);
        if (ui32From == ui32To || !PlaceInArea(ui32From, &journey.from, &journey.fromCell) ||
            !PlaceInArea(ui32To, &journey.to, &journey.toCell))
            continue;
        uint16_t ui16Areas = 0;
        if (g_pPlain->Search(journey.fromCell, journey.toCell) == 0 || Travel(journey, nullptr) != (PF_OK | PF_ARRIVED) ||
            !b.m_pService->FindPath(&journey.from, &journey.to, &b.m_Mover, &ui16Areas))
            continue;
        ui32Areas += ui16Areas;
        b.m_Journeys.push_back(journey);
    }
    // The pocket from the start of the journey whose area lies farthest from it.
    Journey& worst = b.m_Unreachable;
    int32_t i32Farthest = -1;
    for (const Journey& journey : b.m_Journeys) {
        const int32_t i32Area = journey.from.m_i16Node;
        const int32_t i32Distance = 2 * (kAreas - 1) - i32Area % kAreas - i32Area / kAreas;
        if (i32Distance > i32Farthest) {
            i32Farthest = i32Distance;
            worst.from = journey.from;
            worst.fromCell = journey.fromCell;
        }
    }
    worst.to.m_Point = CVector3{kPocketAt + 0.5f, 0.0f, kPocketAt + 0.5f};
    worst.toCell = uint32_t(kPocketAt) * (kCells + 1);
    b.m_pService->Locate(&worst.to);
    uint32_t ui32Points = 0;
    const uint32_t ui32WorstStatus = Travel(worst, &ui32Points);
    std::printf("%d x %d cells in %d areas; %zu journeys through %.1f areas on average; the unreachable journey "
                "ends with %u after %u points, the plain A* %s\n",
                kCells, kCells, kAreas * kAreas, b.m_Journeys.size(),
                b.m_Journeys.empty() ? 0.0 : double(ui32Areas) / double(b.m_Journeys.size()), ui32WorstStatus,
                ui32Points, g_pPlain->Search(worst.fromCell, worst.toCell) == 0 ? "finds nothing" : "finds a route");
    if (b.m_Journeys.size() < kJourneys) {
        *a_pError = "too few journeys that both searches complete";
        return false;
    }
    if (!(ui32WorstStatus & PF_FAILED) || g_pPlain->Search(worst.fromCell, worst.toCell) != 0) {
        *a_pError = "the journey into the pocket does not fail";
        return false;
    }
    return true;
}

// A pass over every journey allocates nothing.
bool CheckAllocations(std::string* a_pError) {
    const bool bQuiet = counted::PassAllocatesNothing(
        [] {
            for (const Journey& journey : g_Bench.m_Journeys) {
                Travel(journey, nullptr);
                g_pPlain->Search(journey.fromCell, journey.toCell);
            }
            Travel(g_Bench.m_Unreachable, nullptr);
            g_pPlain->Search(g_Bench.m_Unreachable.fromCell, g_Bench.m_Unreachable.toCell);
        },
        a_pError);
    if (!bQuiet) return false;
    std::printf("allocations during %zu journeys of each search: 0\n", g_Bench.m_Journeys.size() + 1);
    return true;
}

// Runs a_Query over the iterations, a journey each; an allocation on the way fails the
// benchmark.
template <class Query>
void Run(benchmark::State& state, Query a_Query) {
    counted::RunWithoutAllocations(state, uint32_t(g_Bench.m_Journeys.size()), a_Query);
}

void BM_RouteTypical(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(Travel(g_Bench.m_Journeys[i], nullptr)); });
}
BENCHMARK(BM_RouteTypical)->Name("Route/typical");

void BM_PlainTypical(benchmark::State& state) {
    Run(state, [](uint32_t i) {
        const Journey& journey = g_Bench.m_Journeys[i];
        benchmark::DoNotOptimize(g_pPlain->Search(journey.fromCell, journey.toCell));
    });
}
BENCHMARK(BM_PlainTypical)->Name("PlainAStar/typical");

void BM_RouteUnreachable(benchmark::State& state) {
    Run(state, [](uint32_t) { benchmark::DoNotOptimize(Travel(g_Bench.m_Unreachable, nullptr)); });
}
BENCHMARK(BM_RouteUnreachable)->Name("Route/unreachable");

void BM_PlainUnreachable(benchmark::State& state) {
    Run(state, [](uint32_t) {
        benchmark::DoNotOptimize(g_pPlain->Search(g_Bench.m_Unreachable.fromCell, g_Bench.m_Unreachable.toCell));
    });
}
BENCHMARK(BM_PlainUnreachable)->Name("PlainAStar/unreachable");

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    PlainAStar plain;
    g_pPlain = &plain;
    if (!WriteLevel(&error) || !SetUpEngine(&error) || !MakeJourneys(&error) || !CheckAllocations(&error)) {
        std::fprintf(stderr, "NavigationBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("typical journey (service / plain A*)", "Route/typical", "PlainAStar/typical");
    reporter.PrintRatio("unreachable target (service / plain A*)", "Route/unreachable", "PlainAStar/unreachable");
    g_Bench.m_pLoading->UnloadKLevel();
    g_Bench.m_pServices->Shutdown();
    std::filesystem::remove_all(g_Bench.m_Folder);
    return 0;
}
