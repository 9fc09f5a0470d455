#pragma once
// A pressure stone on a navigation area under the real heroes, with recording stand-ins
// for what it asks of the game: the game manager (hero, enemy and mechanism groups), the
// trigger service that fires its lists, the enemy group, a mechanism, and a sound
// manager on the silent audio twin for its two sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/grounds/CGround.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/SoundRig.h"
#include "gameplay/CKGrpY6Meca.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroNavArea.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "puzzles/stones/CKHkPressionStoneGroup.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"
#include "support/core/FakeManagers.h"
#include "support/core/MapResolver.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"
#include "writers/puzzles/StoneRecords.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/RecordingEnemy.h"
#include "support/gameplay/RecordingEnemyGroup.h"

namespace stonetest {

// What an event list names: an object that stands for a script's condition.
class Operand : public CKObject {
    K_DECLARE_CLASS_WITH(Operand, CKObject, CKClassIdentity::Concrete(12, 2702, "StoneOperand"))
};

// An active mechanism that stands on the ground the test gives it.
class Mechanism : public CKHook {
    K_DECLARE_CLASS_WITH(Mechanism, CKHook, CKClassIdentity::Concrete(2, 2703, "StoneMechanism"))
public:
    CKObject* GetSupportGround() override { return m_pGround; }
    CKObject* m_pGround = nullptr;
};

// One enemy: where it stands and whether it lives; it counts what it is asked.
using Enemy = testdata::RecordingEnemy;

using Enemies = testdata::RecordingEnemyGroup;

// The sequences a group launches and stops, in order; the one set playing answers so.
class Launcher : public CKSekensLauncherCpnt {
public:
    bool Launch(int32_t a_i32Index) override {
        m_Launched.push_back(a_i32Index);
        return true;
    }
    bool IsPlaying(int32_t a_i32Index) override { return a_i32Index == m_i32Playing; }
    bool Stop(int32_t a_i32Index, bool) override {
        m_Stopped.push_back(a_i32Index);
        return true;
    }
    int Launches(int32_t a_i32Index) const {
        int n = 0;
        for (int32_t i : m_Launched) n += i == a_i32Index;
        return n;
    }
    std::vector<int32_t> m_Launched;
    std::vector<int32_t> m_Stopped;
    int32_t m_i32Playing = -1;
};

class Game : public testdata::FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    CKObject* GetMecaGroup() override { return m_pMeca; }
    CKObject* m_pHeroes = nullptr;
    CKObject* m_pEnemies = nullptr;
    CKObject* m_pMeca = nullptr;
};

// The stone's place: the middle of a cell of the open 20 x 20 area round the origin.
constexpr float kStoneAt[2] = {2.5f, 3.5f};

class StoneFixture : public soundtest::SoundRig {
public:
    enum Ref : int32_t {
        REF_HERO_GROUP = 1,
        REF_HERO = 10,       // heroes 10, 11, 12
        REF_HERO_NODE = 20,  // their nodes
        REF_FLOOR = 33,
        REF_SOUNDS = 34,
        REF_OPERAND = 35,
        REF_STONE = 40,  // stones 40 to 43
        REF_LAUNCHER = 50,
        REF_NOT_A_STONE = 51,
        REF_TOP = 60,         // each stone's top ground, 60 to 63
        REF_STONE_NODE = 64,  // each stone's node, 64 to 67
        REF_PLATE = 68,       // each stone's plate, 68 to 71
    };
    static constexpr int kHeroes = 3;
    static constexpr int kStones = 4;
    static constexpr float kStep = 0.05f;

    void SetUp() override {
        SoundRig::SetUp();
        ClearLastRecordError();
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedClock = CKYellowPages::GetClock();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Clock.m_pTimer = &m_Timer;
        CKYellowPages::SetClock(&m_Clock);
        m_Game.m_pHeroes = &m_HeroGroup;
        m_Game.m_pEnemies = &m_Enemies;
        m_Game.m_pMeca = &m_Meca;
        m_Meca.AfterLoad(0);
        m_Nav.BuildOpen(20);

        m_Resolver.m_Objects[REF_HERO_GROUP] = &m_HeroGroup;
        for (int i = 0; i < kHeroes; ++i) {
            m_Resolver.m_Objects[REF_HERO + i] = &m_aHeroes[i];
            m_Resolver.m_Objects[REF_HERO_NODE + i] = &m_aHeroNodes[i];
        }
        for (int i = 0; i < kStones; ++i) {
            m_Resolver.m_Objects[REF_STONE + i] = &m_aStones[i];
            m_Resolver.m_Objects[REF_TOP + i] = &m_aTops[i];
            m_Resolver.m_Objects[REF_STONE_NODE + i] = &m_aStoneNodes[i];
            m_Resolver.m_Objects[REF_PLATE + i] = &m_aPlates[i];
            // A row of stones along x, two cells apart.
            PlaceNode(m_aStoneNodes[i], kStoneAt[0] + 2.0f * i, 0.0f, kStoneAt[1]);
        }
        m_Resolver.m_Objects[REF_FLOOR] = &m_Floor;
        m_Resolver.m_Objects[REF_OPERAND] = &m_Operand;
        m_Resolver.m_Objects[REF_LAUNCHER] = &m_Launcher;
        m_Resolver.m_Objects[REF_NOT_A_STONE] = &m_Operand;

        testdata::HeroGroupSpec group;
        group.heroes = {REF_HERO, REF_HERO + 1, REF_HERO + 2};
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_HeroGroup, testdata::RecordData(testdata::HeroGroupRecord(group)), &m_Resolver));
        for (int i = 0; i < kHeroes; ++i) {
            testdata::HeroSpec spec = testdata::StoryHeroSpec(static_cast<uint8_t>(i), REF_HERO_GROUP);
            spec.hook.node = REF_HERO_NODE + i;
            spec.followed = spec.startFollowed = 0;
            spec.startPosition = {kStoneAt[0] + 2.0f * i, 0.0f, kStoneAt[1] - 4.0f};
            ASSERT_TRUE(scenetest::LoadRecord(&m_aHeroes[i], testdata::RecordData(testdata::HeroRecord(spec)),
                                              &m_Resolver))
                << LastRecordError();
        }
        m_HeroGroup.AfterLoad(0);
        for (CKHkY6Hero& hero : m_aHeroes) hero.AfterLoad(0);
        m_HeroGroup.PlaceFromState();
        for (CKHkY6Hero& hero : m_aHeroes) hero.PlaceFromState();
        for (CKHkY6Hero& hero : m_aHeroes) Stand(hero, &m_Floor);

        CKWave* pWave = MakeWave(2.0f, 8000);
        m_pSounds = Make<CKSoundDictionaryID>();
        m_pSounds->m_ppSounds = new CKSound*[2];
        m_pSounds->m_ui32Count = 2;
        for (int i = 0; i < 2; ++i) m_pSounds->m_ppSounds[i] = MakeSound(pWave);
        m_Resolver.m_Objects[REF_SOUNDS] = m_pSounds;
    }
    void TearDown() override {
        for (CKHkPressionStone& stone : m_aStones) stone.Release();
        m_Group.Release();
        for (CKHkY6Hero& hero : m_aHeroes) hero.Release();
        m_HeroGroup.Release();
        m_Meca.Release();
        m_Clock.m_pTimer = nullptr;
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetGameManager(m_pSavedGame);
        SoundRig::TearDown();
        // A test may set up again for each of its cases.
        m_Objects.clear();
        m_KitWaves.clear();
        m_Triggers.m_Signals.clear();
        m_Triggers.m_ui32Used = 0;
        m_Enemies.m_Awake.clear();
        m_Launcher.m_Launched.clear();
        m_fNow = 0.0f;
        ClearLastRecordError();
    }

    static void PlaceNode(CNode& a_Node, float a_fX, float a_fY, float a_fZ) {
        const CVector3 position = {a_fX, a_fY, a_fZ};
        MatrixSetPos(a_Node.GetModellingMatrix(), &position);
        a_Node.MarkChanged();
    }
    // The hero stands on the ground (null: in the air).
    static void Stand(CKHkY6Hero& a_Hero, CGround* a_pGround) {
        a_Hero.m_GroundContact1.m_pGround = a_pGround;
        a_Hero.SetFlag(CKHkY6Hero::MOTION, 0, a_pGround == nullptr);
    }

    // Every list with one entry; the stone's node, plate, top ground and sounds.
    static testdata::PressionStoneSpec Spec(uint32_t a_ui32Options, int a_iStone = 0) {
        testdata::PressionStoneSpec spec;
        spec.hook.flags = a_ui32Options;
        spec.hook.node = REF_STONE_NODE + a_iStone;
        spec.plateNode = REF_PLATE + a_iStone;
        spec.grounds = {REF_TOP + a_iStone, testdata::kNoRef, testdata::kNoRef};
        spec.sounds = REF_SOUNDS;
        for (testdata::StoneEventsSpec& events : spec.events) events.refs = {REF_OPERAND};
        return spec;
    }
    ::testing::AssertionResult Load(CKObject& a_Object, const testdata::Record& a_Record) {
        if (scenetest::LoadRecord(&a_Object, testdata::RecordData(a_Record), &m_Resolver))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << LastRecordError();
    }
    // Loads the stone and brings it into play; its first frame after activation is skipped.
    void StartStone(const testdata::PressionStoneSpec& a_Spec, int a_iStone = 0) {
        CKHkPressionStone& stone = m_aStones[a_iStone];
        ASSERT_TRUE(Load(stone, testdata::PressionStoneRecord(a_Spec)));
        stone.AfterLoad(0);
        stone.ResetToInitial();
        stone.m_ui32Flags &= ~CKEntity::kInactiveBit;
        stone.OnActivate();
        stone.Restart(0);
        stone.Update(NextFrame());
    }
    CKTimer* NextFrame(float a_fStep = kStep) {
        m_fNow += a_fStep;
        m_Timer.Set(m_fNow, a_fStep);
        return &m_Timer;
    }
    // Frames of every stone started, then the group when it runs.
    void Run(int a_iFrames, bool a_bGroup = false) {
        for (int i = 0; i < a_iFrames; ++i) {
            CKTimer* pFrame = NextFrame();
            for (CKHkPressionStone& stone : m_aStones)
                if (stone.GetNode()) stone.Update(pFrame);
            if (a_bGroup) m_Group.Update(pFrame);
        }
    }
    // The stone's lists fired so far, by name.
    std::vector<std::string> Fired(const CKHkPressionStone& a_Stone) const {
        static const char* const kNames[] = {"pressed", "by hero", "by enemy", "by mechanism", "released", "presser left"};
        std::vector<std::string> names;
        for (const CKEventList* pList : m_Triggers.Lists())
            for (uint32_t i = 0; i < CKHkPressionStone::EVENT_COUNT; ++i)
                if (pList == &a_Stone.m_aEvents[i]) names.push_back(kNames[i]);
        return names;
    }
    bool Playing(int a_iSound) const { return m_pSounds->m_ppSounds[a_iSound]->IsPlaying(); }
    float PlateHeight(int a_iStone = 0) const { return m_aPlates[a_iStone].GetModellingMatrix()->m_Pos.y; }
    // Whether the cell under a world point is blocked for paths.
    bool Blocked(float a_fX, float a_fZ) const {
        const std::vector<std::string> rows = m_Nav.BlockedCells();
        const int c = static_cast<int>(a_fX + 10.0f), r = static_cast<int>(a_fZ + 10.0f);
        return rows.at(size_t(r)).at(size_t(c)) == '#';
    }
    CKHkPressionStone& TheStone(int a_iStone = 0) { return m_aStones[a_iStone]; }

    Game m_Game;
    testdata::RecordingTriggers m_Triggers;
    Enemies m_Enemies;
    CKGrpY6Meca m_Meca;
    herotest::NavArea m_Nav;
    CKClock m_Clock;
    scenetest::TestTimer m_Timer;
    float m_fNow = 0.0f;
    testdata::MapResolver m_Resolver;
    CKGrpY6Hero m_HeroGroup;
    CKHkY6Hero m_aHeroes[kHeroes];
    CNode m_aHeroNodes[kHeroes];
    CNode m_aStoneNodes[kStones];
    CNode m_aPlates[kStones];
    CGround m_aTops[kStones];
    CGround m_Floor;
    Operand m_Operand;
    Launcher m_Launcher;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKHkPressionStone m_aStones[kStones];
    CKHkPressionStoneGroup m_Group;
    CKGameManagerInterface* m_pSavedGame = nullptr;
    decltype(CKYellowPages::GetSrvTrigger()) m_pSavedTriggers = nullptr;
    CKClock* m_pSavedClock = nullptr;
};

}  // namespace stonetest
