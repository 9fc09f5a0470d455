#pragma once
// A hero group loaded from its record with real heroes, and recording stand-ins for what
// it asks of the game: the game manager, the camera service, the detect service, the
// trigger service that fires its lists and the clock.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "graphics/SceneTestSupport.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/group/CKHeroPromptInterface.h"
#include "support/core/FakeManagers.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeCameraService.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/heroes/RecordingDetect.h"

namespace herogrouptest {

// An object the group references: it counts what it is told.
class Noted : public CKObject {
    K_DECLARE_CLASS_WITH(Noted, CKObject, CKClassIdentity::Concrete(12, 2101, "Noted"))
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Messages.emplace_back(a_ui16Message, a_pParam);
        return 0;
    }
    std::vector<int> m_Codes;
    std::vector<std::pair<uint16_t, void*>> m_Messages;
};

// The group's twister: it counts what it is told.
class NotedTwister : public CKY6HeroTwisterCpnt {
    K_DECLARE_CLASS_WITH(NotedTwister, CKY6HeroTwisterCpnt, CKClassIdentity::Concrete(6, 2106, "NotedTwister"))
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

class Prompt : public CKObject, public CKHeroPromptInterface {
    K_DECLARE_CLASS_WITH(Prompt, CKObject, CKClassIdentity::Concrete(12, 2102, "Prompt"))
public:
    int32_t GetPromptWord(uint32_t a_ui32Index) override { return m_ai32Words[a_ui32Index & 1]; }
    int32_t m_ai32Words[2] = {0, 0};
};

using Enemies = testdata::RecordingEnemyGroup;

class HeroGame : public testdata::FakeGameManager {
public:
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    CKObject* GetMecaGroup() override { return m_pMeca; }
    uint8_t GetHeroOfPlayer(uint8_t a_ui8Player) override { return m_aui8PlayerHeroes[a_ui8Player & 1]; }
    bool IsSecondPlayerIn() override { return m_bSecondPlayer; }
    void SetActiveController(uint8_t a_ui8Controller) override { m_iActiveController = a_ui8Controller; }
    uint8_t GetLives(uint8_t a_ui8Hero) override { return static_cast<uint8_t>(40 + a_ui8Hero); }
    uint8_t GetShotCount() override { return m_ui8Shots; }
    void ConsumeShot() override {
        if (m_ui8Shots > 0) --m_ui8Shots;
        ++m_iShotsFired;
    }
    void ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) override {
        m_Claims.emplace_back(a_pObject, a_pParameter ? *static_cast<uint8_t*>(a_pParameter) : -1, a_iPlayer);
    }

    CKObject* m_pEnemies = nullptr;
    CKObject* m_pMeca = nullptr;
    uint8_t m_aui8PlayerHeroes[2] = {0, 1};
    bool m_bSecondPlayer = false;
    int m_iActiveController = -1;
    uint8_t m_ui8Shots = 0;
    int m_iShotsFired = 0;
    std::vector<std::tuple<CKObject*, int, int>> m_Claims;
};

// Reference words of the records: the table resolver's indices.
enum : int32_t {
    REF_HERO = 0,             // 12 heroes
    REF_CAMERA = 12,          // 12 hero cameras
    REF_OTHER_LEADER = 24,    // 12 other-leader objects
    REF_LEADER_OBJECT = 36,   // 12 leader objects
    REF_PROMPT = 48,
    REF_TWISTER_PROMPT = 49,
    REF_EVENT = 50,           // 8 event operands
    REF_AID = 58,             // 12 aid objects (the third is the twister)
    REF_NOT_A_HERO = 70,
    REF_COUNT = 71,
};

// What a hero is when the test builds it: whom it follows and which pad drives it.
struct HeroSetup {
    uint8_t followed;
    uint8_t controller;
    CVector3 position{0.0f, 0.0f, 0.0f};
};

// The group is a CKGrpY6Hero, or a test's class derived from it.
template <class Group>
class HeroGroupFixtureOf : public ::testing::Test {
public:
    void SetUp() override {
        ClearLastRecordError();
        // The recorders start empty (a test may set up again for each of its cases).
        m_Camera.m_Switches.clear();
        m_Camera.m_iBlendStarts = 0;
        m_Camera.m_pOverrideTarget = nullptr;
        m_Camera.m_iOverrideCalls = 0;
        m_Detect.m_Watch.clear();
        m_Triggers.m_Signals.clear();
        m_Triggers.m_ui32Used = 0;
        m_Game.m_Claims.clear();
        m_Game.m_iActiveController = -1;
        m_Game.m_bSecondPlayer = false;
        m_Game.m_pEnemies = nullptr;
        m_Game.m_pMeca = nullptr;
        m_Game.m_ui8Shots = 0;
        m_Game.m_iShotsFired = 0;
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        m_pSavedDetect = CKYellowPages::GetSrvDetect();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedClock = CKYellowPages::GetClock();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvCamera(&m_Camera);
        CKYellowPages::SetSrvDetect(&m_Detect);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Clock.m_pTimer = &m_Timer;
        CKYellowPages::SetClock(&m_Clock);
        m_Timer.Set(0.0f, 0.0f);

        m_Resolver.m_Objects.assign(REF_COUNT, nullptr);
        for (int i = 0; i < 12; ++i) {
            m_apHeroes[i] = std::make_unique<CKHkY6Hero>();
            m_apHeroes[i]->m_ui8HeroIndex = static_cast<uint8_t>(i);
            m_apHeroes[i]->m_ui8FollowedHero = 0;
            m_apHeroes[i]->m_aui8ConfigFlags[0] = 1;
            m_Resolver.m_Objects[REF_HERO + i] = m_apHeroes[i].get();
            m_Resolver.m_Objects[REF_CAMERA + i] = &m_aCameras[i];
            m_Resolver.m_Objects[REF_OTHER_LEADER + i] = &m_aOthers[i];
            m_Resolver.m_Objects[REF_LEADER_OBJECT + i] = &m_aLeaderObjects[i];
        }
        m_Resolver.m_Objects[REF_PROMPT] = &m_Prompt;
        m_Resolver.m_Objects[REF_TWISTER_PROMPT] = &m_TwisterPrompt;
        for (int i = 0; i < 8; ++i) m_Resolver.m_Objects[REF_EVENT + i] = &m_aEvents[i];
        for (int i = 0; i < 12; ++i) m_Resolver.m_Objects[REF_AID + i] = &m_aAids[i];
        m_Resolver.m_Objects[REF_AID + 2] = &m_Twister;
        m_Resolver.m_Objects[REF_NOT_A_HERO] = &m_NotAHero;
    }
    void TearDown() override {
        m_Group.Release();
        m_Clock.m_pTimer = nullptr;
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvDetect(m_pSavedDetect);
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        CKYellowPages::SetGameManager(m_pSavedGame);
    }

    // Every reference of the record named: heroes, cameras, detector objects and prompt.
    static testdata::HeroGroupSpec Spec(uint8_t a_ui8Mode = 0) {
        testdata::HeroGroupSpec spec;
        spec.mode = a_ui8Mode;
        for (int32_t i = 0; i < spec.SlotCount(); ++i) {
            spec.heroes.push_back(REF_HERO + i);
            spec.cameras.push_back(REF_CAMERA + i);
            spec.otherLeaders.push_back(REF_OTHER_LEADER + i);
            spec.leaderObjects.push_back(REF_LEADER_OBJECT + i);
        }
        spec.prompt = REF_PROMPT;
        spec.twisterPrompt = REF_TWISTER_PROMPT;
        // The lists a switch fires, each with one operand.
        spec.events[0] = {REF_EVENT + 6};
        spec.events[4] = {REF_EVENT + 7};
        return spec;
    }

    // Loads the record, allocates the runtime arrays and starts the level; every hero of
    // the setup is given its role and links to the group.
    void Build(const testdata::HeroGroupSpec& a_Spec, const std::vector<HeroSetup>& a_Heroes) {
        for (auto& pHero : m_apHeroes) pHero->m_pGroup = &m_Group;
        for (size_t i = 0; i < a_Heroes.size(); ++i) {
            CKHkY6Hero* pHero = m_apHeroes[i].get();
            pHero->m_ui8FollowedHero = a_Heroes[i].followed;
            pHero->m_ui8Controller = a_Heroes[i].controller;
            pHero->m_Position = a_Heroes[i].position;
        }
        ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::HeroGroupRecord(a_Spec)),
                                          &m_Resolver))
            << LastRecordError();
        ASSERT_EQ(m_Group.AfterLoad(0), 1);
        m_Group.PlaceFromState();
    }
    // Three story heroes; a_ui8Leader leads on pad 0, the others follow it.
    void BuildStory(uint8_t a_ui8Leader, testdata::HeroGroupSpec a_Spec = Spec()) {
        std::vector<HeroSetup> heroes;
        for (uint8_t i = 0; i < 3; ++i) heroes.push_back({a_ui8Leader, 0, CVector3{float(i) * 10.0f, 0.0f, 0.0f}});
        Build(a_Spec, heroes);
    }

    // One frame of the group at the time given.
    void Frame(float a_fTime, float a_fDelta = 1.0f / 30.0f) {
        m_Timer.Set(a_fTime, a_fDelta);
        m_Group.Update(&m_Timer);
    }

    CKHkY6Hero* Hero(int a_i) { return m_apHeroes[a_i].get(); }
    // A 4-byte order parameter as a scripted action holds it.
    int Send(uint16_t a_ui16Message, int32_t a_i32Value) {
        int32_t i32Slot = a_i32Value;
        return m_Group.HandleMessage(a_ui16Message, &i32Slot);
    }

    Group m_Group;
    std::unique_ptr<CKHkY6Hero> m_apHeroes[12];
    Noted m_aCameras[12], m_aOthers[12], m_aLeaderObjects[12], m_aEvents[8], m_aAids[12], m_NotAHero;
    Prompt m_Prompt, m_TwisterPrompt;
    NotedTwister m_Twister;
    testdata::TableResolver m_Resolver;
    HeroGame m_Game;
    testdata::FakeCameraService m_Camera;
    testdata::RecordingDetect m_Detect;
    testdata::RecordingTriggers m_Triggers{64};
    scenetest::TestTimer m_Timer;
    CKClock m_Clock;

private:
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKService* m_pSavedCamera = nullptr;
    CKService* m_pSavedDetect = nullptr;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKClock* m_pSavedClock = nullptr;
};

using HeroGroupFixture = HeroGroupFixtureOf<CKGrpY6Hero>;

}  // namespace herogrouptest
