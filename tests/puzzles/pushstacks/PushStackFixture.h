#pragma once
// A small puzzle for the push stacks: a level with one active sector whose collision cell
// lists a floor at y = 0 and the grounds a test adds, a path-finding grid of 10 x 10 cells
// from (-5, -5), three real story heroes in their group, the mechanism registry, and push
// stacks loaded from their records into one push-stack group.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "collision/grounds/CGround.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/CKGrpY6Meca.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/collision/NavigationRecords.h"
#include "writers/core/EngineRecords.h"
#include "support/core/FakeManagers.h"
#include "support/core/MapResolver.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"
#include "writers/puzzles/PushStackGroupRecords.h"
#include "writers/puzzles/PushStackRecords.h"

namespace pushstacktest {

// The game manager's groups as the test sets them; it records the claims of the players'
// use actions (the object, the mode byte the claim carries, the player), the defeats, the
// heroes a mechanism could not take that it is told of, and the prices it is asked to pay.
class PuzzleGame : public testdata::FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetMecaGroup() override { return m_pMeca; }
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    // Reads the parameter as a single mode byte. A claim without a parameter is kept as 255, which
    // sets it apart from a claim with mode 0.
    void ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) override {
        const uint8_t ui8Mode = a_pParameter ? *static_cast<const uint8_t*>(a_pParameter) : uint8_t{255};
        m_Claims.push_back({a_pObject, ui8Mode, a_iPlayer});
    }
    // The defeat entry a crushing mechanism calls.
    void SetEventPlayers(int a_iVariant, int a_iHero) override { m_EventPlayers.push_back({a_iVariant, a_iHero}); }
    void NotifyHeroBlocked(uint8_t a_ui8Hero, float a_fTime) override { m_Blocked.push_back({a_ui8Hero, a_fTime}); }
    uint8_t GetGamePhase() override { return m_ui8Phase; }
    // Every price asked for is kept; it is paid when the coins reach.
    bool SpendCoins(int32_t a_i32Amount, const CVector3* a_pTarget) override {
        // Kept before the coins are checked, so a refused price is listed too. A missing target is
        // stored as the origin.
        m_Spent.push_back({a_i32Amount, a_pTarget ? *a_pTarget : CVector3{0.0f, 0.0f, 0.0f}});
        // With 5 coins, a price of 8 is refused and leaves the 5 untouched, while a price of 5 is
        // paid and leaves 0.
        if (m_i32Coins < a_i32Amount) return false;
        m_i32Coins -= a_i32Amount;
        return true;
    }
    struct Spend {
        int32_t m_i32Amount;
        CVector3 m_Target;
    };
    struct Claim {
        CKObject* m_pObject;
        uint8_t m_ui8Mode;
        int m_iPlayer;
    };
    // The three groups are borrowed, not owned. SetUp fills in the heroes and the mechanisms; the
    // enemies stay null unless a suite sets them.
    CKObject* m_pHeroes = nullptr;
    CKObject* m_pMeca = nullptr;
    CKObject* m_pEnemies = nullptr;
    std::vector<Claim> m_Claims;
    std::vector<std::pair<int, int>> m_EventPlayers;
    std::vector<std::pair<uint8_t, float>> m_Blocked;
    uint8_t m_ui8Phase = 0;
    // Starts at 0, so any price above 0 is refused until a test hands out coins.
    int32_t m_i32Coins = 0;
    std::vector<Spend> m_Spent;
};

// A pressure stone as the blocks see one: its kind, its node and its top ground.
class FakeStone : public CKHook {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2047; }
    // Claims the pressure stone's class id on top of the hook's own kinds. Its category and class
    // index are not that class's, so code has to ask for the kind to recognise it.
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == class_ids::CKHkPressionStone.Id() || CKHook::IsKindOf(a_ui32ClassId);
    }
    int GetGroundCount() override { return 1; }
    // Index 0 gives the top ground, which is null until a test sets it even though the count is
    // already 1. Other indices give null.
    CKObject* GetGround(int a_iIndex) override { return a_iIndex == 0 ? m_pTop : nullptr; }
    CKObject* m_pTop = nullptr;
};

// Records every message, with the object its parameter carried; answers "consumed".
class Recorder : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2048; }
    // Appends in order of arrival, so a test can check the sequence as well as the content.
    // Returning 0 tells the sender that the message was consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Received.push_back({a_ui16Message, ObjectParam(a_pParam)});
        return 0;
    }
    struct Entry {
        uint16_t m_ui16Message;
        CKObject* m_pObject;
    };
    std::vector<Entry> m_Received;
};

// A camera set with values {10, 20, 30} or none, and a default of 99.
class CameraValues : public CKObject, public CKCameraValueSetInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2049; }
    // On success hands out a pointer to its own array, valid as long as this object lives. Without
    // values it returns false and leaves both outputs as they were.
    bool GetCameraValues(const uint32_t** a_ppValues, uint32_t* a_pui32Count) override {
        if (!m_bHasValues) return false;
        *a_ppValues = m_aui32Values;
        *a_pui32Count = 3;
        return true;
    }
    uint32_t GetDefaultCameraValue() override { return 99; }
    uint32_t m_aui32Values[3] = {10, 20, 30};
    bool m_bHasValues = true;
};

// A timer that moves only when a test calls Step, so each frame has exactly the length the test
// chose.
class Frame : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    // Gives each channel the same delta and adds it to that channel's total: two steps of 0.5
    // leave a delta of 0.5 and a total of 1.0. Returns itself, so it can be passed on directly as
    // a timer.
    CKTimer* Step(float a_fDelta) {
        for (int i = 0; i < kChannelCount; ++i) {
            m_afDelta[i] = a_fDelta;
            m_afAccumulated[i] += a_fDelta;
        }
        return this;
    }
};

// The fixture that suites derive from. A test adds its grounds first and calls Build once, then
// runs frames. Blocks, heroes and groups are plain members, so their addresses can be registered
// in SetUp before any record is loaded.
class PushStackWorld : public testing::Test {
protected:
    // Reference words of the records.
    enum : int32_t {
        // Base words, to which an index is added. The gaps keep the ranges apart: four blocks take
        // 40 to 43, their nodes 60 to 63 and their tops 80 to 83.
        REF_HERO_GROUP = 1,
        REF_HERO = 10,       // heroes 10, 11, 12
        REF_HERO_NODE = 20,  // their nodes 20, 21, 22
        REF_GROUP = 30,
        REF_EVEN_GROUP = 31,
        REF_BLOCK = 40,       // blocks 40...
        REF_BLOCK_NODE = 60,  // their nodes 60...
        REF_TOP = 80,         // their top grounds 80...
        REF_CAMERA_SET = 100,
        // Resolves to a block's node, for a record whose group reference names an object of the
        // wrong type.
        REF_NOT_A_GROUP = 101,
    };
    static constexpr int kBlocks = 4;
    static constexpr int kHeroes = 3;

    // The pools come first and the game manager and scene are replaced next, before the level and
    // the services are created. A failed fatal check ends this method early, but TearDown still
    // runs, so the pointers it tests may be null.
    void SetUp() override {
        ClearLastRecordError();
        InitBlockPools();
        // Kept so that TearDown can put back whatever was registered before this test.
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSavedScene = CKYellowPages::GetCommonSectorScene();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetCommonSectorScene(&m_Scene);
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        ASSERT_NE(m_pLevel, nullptr);
        CKYellowPages::SetLevel(m_pLevel);
        m_pCollision = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pCollision, nullptr);
        ASSERT_EQ(m_pCollision->Init(), 1);
        m_pPaths = static_cast<CKSrvPathFinding*>(CreateObjectById(CKSrvPathFinding::kClassId));
        ASSERT_NE(m_pPaths, nullptr);
        ASSERT_EQ(m_pPaths->Init(), 1);
        m_Meca.AfterLoad(0);
        m_Game.m_pMeca = &m_Meca;
        m_Game.m_pHeroes = &m_HeroGroup;

        m_Resolver.m_Objects[REF_HERO_GROUP] = &m_HeroGroup;
        for (int i = 0; i < kHeroes; ++i) {
            m_Resolver.m_Objects[REF_HERO + i] = &m_aHeroes[i];
            m_Resolver.m_Objects[REF_HERO_NODE + i] = &m_aHeroNodes[i];
        }
        m_Resolver.m_Objects[REF_GROUP] = &m_Group;
        m_Resolver.m_Objects[REF_EVEN_GROUP] = &m_EvenGroup;
        // Registers all four blocks, however many a test loads, so a reference to a block that was
        // not loaded still resolves to an object.
        for (int i = 0; i < kBlocks; ++i) {
            m_Resolver.m_Objects[REF_BLOCK + i] = &m_aBlocks[i];
            m_Resolver.m_Objects[REF_BLOCK_NODE + i] = &m_aBlockNodes[i];
        }
        m_Resolver.m_Objects[REF_CAMERA_SET] = &m_CameraSet;
        m_Resolver.m_Objects[REF_NOT_A_GROUP] = &m_aBlockNodes[0];
        // Covers -10 to 10 on both axes, wider than the grid's -5 to 5, so the grid's edge squares
        // have floor under them.
        AddGround(Floor(-10.0f, -10.0f, 20.0f, 0.0f));
        for (int i = 0; i < kBlocks; ++i) {
            // Each block's top: a small square far off the floor, switched with the block.
            m_aTops[i] = AddGround(Floor(40.0f + 2.0f * i, 40.0f, 1.0f, 5.0f));
            m_Resolver.m_Objects[REF_TOP + i] = m_aTops[i];
        }
    }

    // Goes from the users to what they use: blocks, groups and heroes first, then the services,
    // then the cells and grounds, and the level after them.
    void TearDown() override {
        for (CKHkPushStack& block : m_aBlocks) block.Release();
        m_Group.Release();
        m_EvenGroup.Release();
        for (CKHkY6Hero& hero : m_aHeroes) hero.Release();
        m_HeroGroup.Release();
        m_Meca.Release();
        // Null when SetUp stopped before creating the service, hence the test here and for the
        // collision service and the level.
        if (m_pPaths) {
            m_pPaths->Release();
            m_pPaths->Shutdown();
            DestroyObject(m_pPaths);
        }
        m_NavNode.Release();
        m_Leaf.Release();
        if (m_pCollision) {
            m_pCollision->Shutdown();
            DestroyObject(m_pCollision);
        }
        // The cells go before the grounds, because their arrays hold plain pointers to the
        // grounds.
        for (auto& pCell : m_Cells) pCell->Release();
        for (auto& pGround : m_Grounds) pGround->Release();
        if (m_pLevel) {
            m_pLevel->Release();
            CKYellowPages::SetLevel(nullptr);
            DestroyObject(m_pLevel);
        }
        CKYellowPages::SetCommonSectorScene(m_pSavedScene);
        CKYellowPages::SetGameManager(m_pSavedGame);
        FreeBlockPools();
        ClearLastRecordError();
    }

    // Makes a horizontal square with its lowest corner at (x, z) and the given side, at height y.
    static testdata::GroundSpec Floor(float a_fX, float a_fZ, float a_fSide, float a_fY) {
        testdata::GroundSpec spec;
        spec.mesh.vertices = {{a_fX, a_fY, a_fZ},
                              {a_fX + a_fSide, a_fY, a_fZ},
                              {a_fX + a_fSide, a_fY, a_fZ + a_fSide},
                              {a_fX, a_fY, a_fZ + a_fSide}};
        // Both triangles are wound alike: for corners a, b, c the product (b - a) x (c - a) points
        // up along +Y, so the two halves face the same way.
        spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
        spec.mesh.collisionFlags = 1;
        return spec;
    }
    // A ground of the sector's cell (listed when the world is built).
    CGround* AddGround(const testdata::GroundSpec& a_Spec) {
        // Each ground is allocated on its own, so its address stays valid while the vector grows.
        // The resolver, m_aTops and the cell keep that address.
        m_Grounds.push_back(std::make_unique<CGround>());
        CGround* pGround = m_Grounds.back().get();
        // A non-fatal check, as the fatal kind cannot be used in a function that returns a value.
        // After a failed load the ground is still returned.
        EXPECT_TRUE(scenetest::LoadRecord(pGround, testdata::RecordData(testdata::GroundRecord(a_Spec)), &m_Resolver));
        return pGround;
    }

    // The sector, its cell, the navigation grid, the heroes and the groups; the blocks
    // given are loaded (block i from a_Blocks[i]).
    void Build(const std::vector<testdata::PushStackSpec>& a_Blocks, uint8_t a_ui8CellsPerSide = 1) {
        // The grounds are copied into the cell here, so one added after this call is not listed.
        BuildCollision();
        BuildNavigation();
        BuildHeroes();
        testdata::PushStackGroupSpec group;
        group.rigs = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
        group.holdOffsets = {0.1f, 0.2f, 0.3f};
        group.cellsPerSide = a_ui8CellsPerSide;
        // Names only the first block. The rest of the list hangs on each block's next reference:
        // with three blocks it runs 40, 41, 42.
        if (!a_Blocks.empty()) group.group.members = REF_BLOCK;
        // Runs after the defaults so that a suite can override them. The same description is
        // reused for the even group below, so a suite's changes reach that one too, apart from the
        // side length and the members.
        ShapeGroup(&group);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::PushStackGroupRecord(group)),
                                          &m_Resolver))
            << LastRecordError();
        m_Group.AfterLoad(0);
        // A second group with two cells per side and no members, for a block whose record names
        // REF_EVEN_GROUP.
        group.cellsPerSide = 2;
        group.group.members = testdata::kNoRef;
        ASSERT_TRUE(scenetest::LoadRecord(&m_EvenGroup, testdata::RecordData(testdata::PushStackGroupRecord(group)),
                                          &m_Resolver));
        m_EvenGroup.AfterLoad(0);
        for (size_t i = 0; i < a_Blocks.size(); ++i) {
            testdata::PushStackSpec spec = a_Blocks[i];
            // Links block i to block i + 1 in a copy of the description. The last block keeps the
            // next reference it was given.
            if (i + 1 < a_Blocks.size()) spec.hook.nextInGroup = REF_BLOCK + static_cast<int32_t>(i) + 1;
            ASSERT_TRUE(LoadBlock(i, spec)) << LastRecordError();
        }
        for (size_t i = 0; i < a_Blocks.size(); ++i) {
            // A separate pass, so that the whole chain is loaded before the first block is
            // started. Each block is finished, reset to its initial state and then activated.
            m_aBlocks[i].AfterLoad(0);
            m_aBlocks[i].ResetToInitial();
            m_aBlocks[i].ActivateIf(0);
        }
        // Limits RunFrame to the blocks loaded here; the others in the array are not updated.
        m_ui32Blocks = static_cast<uint32_t>(a_Blocks.size());
    }

    // What a suite adds to the group's record (rigs, spots, prompts) before it is loaded.
    virtual void ShapeGroup(testdata::PushStackGroupSpec*) {}
    // What a suite changes of the grid (rows of cell values, '0' by default) before it is loaded.
    virtual void ShapeGrid(testdata::NavNodeSpec*) {}

    // Block i: its node, its top ground, the group, at its respawn point.
    testdata::PushStackSpec BlockSpec(int a_i, float a_fX, float a_fZ) const {
        testdata::PushStackSpec spec;
        spec.hook.node = REF_BLOCK_NODE + a_i;
        spec.group = REF_GROUP;
        spec.topGround = REF_TOP + a_i;
        spec.respawnPoint = {a_fX, 0.0f, a_fZ};
        return spec;
    }
    // Returns the result instead of checking it, so a test can also pass a record that has to be
    // refused.
    bool LoadBlock(size_t a_Index, const testdata::PushStackSpec& a_Spec, int a_iKind = 0) {
        return scenetest::LoadRecord(&m_aBlocks[a_Index], testdata::RecordData(testdata::PushStackRecord(a_Spec)),
                                     &m_Resolver, a_iKind);
    }

    void BuildCollision() {
        m_Sector.m_i16Index = 0;
        // The corner with the larger values comes first. The box reaches 100 units each way, which
        // takes in the block tops beyond x = 40.
        m_Sector.m_Box = {{100.0f, 100.0f, 100.0f}, {-100.0f, -100.0f, -100.0f}};
        m_Cells.push_back(std::make_unique<CKMeshKluster>());
        CKMeshKluster* pCell = m_Cells.back().get();
        pCell->m_Box = m_Sector.m_Box;
        const size_t count = m_Grounds.size();
        pCell->m_aui16Counts[0] = static_cast<uint16_t>(count);
        pCell->m_apArrays[0] = static_cast<CKObject**>(MemCalloc(count, sizeof(CKObject*)));
        // Sized for the case that every ground is active at once, and left unfilled here.
        pCell->m_ppActive = static_cast<CKObject**>(MemCalloc(count, sizeof(CKObject*)));
        for (size_t i = 0; i < count; ++i) pCell->m_apArrays[0][i] = m_Grounds[i].get();
        m_Sector.m_pFirstKluster = pCell;
        // The level makes the first sector's scene the common scene.
        m_Sector.m_pSceneRoot = &m_Scene;
        // This resolver looks objects up by their position in the table, so sector reference 0 is
        // the first entry and not one of the fixture's reference words.
        scenetest::TableResolver sectors;
        sectors.m_Objects.push_back(&m_Sector);
        testdata::LevelSpec spec;
        spec.sectorRefs.push_back(0);
        ASSERT_TRUE(scenetest::LoadRecord(m_pLevel, testdata::RecordData(testdata::LevelRecord(spec)), &sectors));
        ASSERT_EQ(CKYellowPages::GetCommonSectorScene(), &m_Scene);
        // The sector is made active before the cells take their step, so that step already sees it
        // switched on.
        m_Sector.SetActive(true);
        m_pLevel->SetChangeBit0();
        for (auto& p : m_Cells) p->FrameStep(nullptr);
    }

    // References are table positions here as well: 0 is the grid node and 1 is the leaf that lists
    // it.
    void BuildNavigation() {
        scenetest::TableResolver resolver;
        resolver.m_Objects = {&m_NavNode, &m_Leaf};
        testdata::NavNodeSpec node;
        node.grid.min = {-5.0f, -1.0f, -5.0f};
        node.grid.rows.assign(10, std::string(10, '0'));
        ShapeGrid(&node);
        ASSERT_TRUE(scenetest::LoadRecord(&m_NavNode, testdata::RecordData(testdata::NavNodeRecord(node)), &resolver));
        ASSERT_TRUE(scenetest::LoadRecord(&m_Leaf, testdata::RecordData(testdata::NavLeafRecord({0})), &resolver));
        testdata::NavServiceSpec service;
        service.nodes = {0};
        // The four children of the root are the same leaf, so whichever quarter a position falls
        // in, the search ends at the one grid.
        service.rootChildren = {1, 1, 1, 1};
        service.halfWidth = service.halfDepth = 1000;
        ASSERT_TRUE(scenetest::LoadRecord(m_pPaths, testdata::RecordData(testdata::NavServiceRecord(service)), &resolver));
    }

    void BuildHeroes() {
        testdata::HeroGroupSpec group;
        // Written out for three heroes, so a change of kHeroes has to be made here too.
        group.heroes = {REF_HERO, REF_HERO + 1, REF_HERO + 2};
        ASSERT_TRUE(scenetest::LoadRecord(&m_HeroGroup, testdata::RecordData(testdata::HeroGroupRecord(group)),
                                          &m_Resolver))
            << LastRecordError();
        for (int i = 0; i < kHeroes; ++i) {
            testdata::HeroSpec spec = testdata::StoryHeroSpec(static_cast<uint8_t>(i), REF_HERO_GROUP);
            spec.hook.node = REF_HERO_NODE + i;
            spec.followed = spec.startFollowed = 0;
            // The heroes stand at x = -4.5, -1.5 and 1.5 in the grid's first row, three units
            // apart and centred in their squares.
            spec.startPosition = {-4.5f + 3.0f * i, 0.0f, -4.5f};
            ASSERT_TRUE(scenetest::LoadRecord(&m_aHeroes[i], testdata::RecordData(testdata::HeroRecord(spec)),
                                              &m_Resolver))
                << LastRecordError();
        }
        // Runs once the group and its heroes are all loaded. The group finishes before its heroes,
        // and places itself before each hero is placed.
        m_HeroGroup.AfterLoad(0);
        for (CKHkY6Hero& hero : m_aHeroes) hero.AfterLoad(0);
        m_HeroGroup.PlaceFromState();
        for (CKHkY6Hero& hero : m_aHeroes) hero.PlaceFromState();
    }

    // One frame of every block.
    void RunFrame(float a_fDelta = 1.0f / 30.0f) {
        // One step serves the whole frame, so the blocks see the same delta, and they are updated
        // in index order. Heroes and groups are not updated here; a test that needs them to move
        // has to do that itself.
        m_Frame.Step(a_fDelta);
        for (uint32_t i = 0; i < m_ui32Blocks; ++i) m_aBlocks[i].Update(&m_Frame);
    }

    // The grid's blocked squares, '#' where set (row 0 is z = -5).
    std::vector<std::string> Blocked() const {
        std::vector<std::string> rows;
        const CKPFCellMap& map = m_NavNode.m_Grid.m_CellMap;
        for (uint8_t r = 0; r < map.m_ui8Rows; ++r) {
            std::string row;
            for (uint8_t c = 0; c < map.m_ui8Columns; ++c) {
                // Two squares share a byte, the even one in the high half. With ten columns, row
                // 1, column 3 is square 13: byte 6, low half.
                const uint8_t ui8Byte = map.m_pCells[(r * map.m_ui8Columns + c) / 2];
                const uint8_t ui8Nibble = ((r * map.m_ui8Columns + c) % 2 == 0) ? (ui8Byte >> 4) : (ui8Byte & 0xF);
                row += (ui8Nibble & CKPFCellMap::kBlockedBit) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The squares blocked, as (column, row) pairs.
    std::vector<std::pair<int, int>> BlockedSquares() const {
        // The pair is turned round against the text rows: a mark at rows[6][5] becomes (5, 6).
        // Squares come row by row, so a test can compare the list with a fixed one.
        std::vector<std::pair<int, int>> squares;
        const std::vector<std::string> rows = Blocked();
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == '#') squares.emplace_back(static_cast<int>(c), static_cast<int>(r));
        return squares;
    }
    static CVector3 LocalPosition(CNode& a_Node) { return a_Node.GetModellingMatrix()->m_Pos; }

    PuzzleGame m_Game;
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKObject* m_pSavedScene = nullptr;
    CNode m_Scene;
    CKLevel* m_pLevel = nullptr;
    CKSector m_Sector;
    std::vector<std::unique_ptr<CKMeshKluster>> m_Cells;
    std::vector<std::unique_ptr<CGround>> m_Grounds;
    // Borrowed from m_Grounds, which owns them. Entry i is the top that REF_TOP + i resolves to.
    CGround* m_aTops[kBlocks] = {};
    CKSrvCollision* m_pCollision = nullptr;
    CKSrvPathFinding* m_pPaths = nullptr;
    CKPFGraphNode m_NavNode;
    CKQuadTreeLeaf m_Leaf;
    CKGrpY6Meca m_Meca;
    CKGrpY6Hero m_HeroGroup;
    CKHkY6Hero m_aHeroes[kHeroes];
    CNode m_aHeroNodes[kHeroes];
    CKGrpPushStack m_Group;
    CKGrpPushStack m_EvenGroup;
    CKHkPushStack m_aBlocks[kBlocks];
    CNode m_aBlockNodes[kBlocks];
    CameraValues m_CameraSet;
    testdata::MapResolver m_Resolver;
    Frame m_Frame;
    // Stays 0 until Build has finished, so RunFrame before that only steps the timer.
    uint32_t m_ui32Blocks = 0;
};

}  // namespace pushstacktest
