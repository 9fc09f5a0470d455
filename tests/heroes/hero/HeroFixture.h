#pragma once
// Three story heroes loaded from their level records into a story hero group, with a game
// manager that answers what the test sets and records what the heroes ask of it, and the
// small helpers the hero tests share: a frame the test sets, references written back as
// the resolver's words, objects of a chosen kind that record the messages they get.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroHolderClasses.h"
#include "support/core/FakeManagers.h"
#include "support/core/MapResolver.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"

namespace herotest {

// A frame at the time the test sets; the frame time is the step to it.
class Frame : public CKTimer {
public:
    Frame& At(float a_fSeconds) {
        for (int i = 0; i < kChannelCount; ++i) {
            m_afDelta[i] = a_fSeconds - m_afAccumulated[i];
            m_afAccumulated[i] = a_fSeconds;
        }
        return *this;
    }
    double GetTime() override { return m_afAccumulated[0]; }
    int Init() override { return 1; }
    void Release() override {}
};

// References written back as the words the resolver maps to them.
class MapWriter : public CKSavingManager {
public:
    explicit MapWriter(const testdata::MapResolver& a_Resolver) : m_Resolver(a_Resolver) {}
    int32_t WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) override {
        int32_t i32Ref = testdata::kNoRef;
        for (const auto& [i32Word, pObject] : m_Resolver.m_Objects)
            if (a_pObject && pObject == a_pObject) i32Ref = i32Word;
        a_pStream->WriteI32(i32Ref);
        return 4;
    }
    int32_t WriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count) override {
        for (uint32_t i = 0; i < a_ui32Count; ++i) WriteObjectRef(a_pStream, a_ppArray[i]);
        return static_cast<int32_t>(4 * a_ui32Count);
    }
    const testdata::MapResolver& m_Resolver;
};

struct Received {
    uint16_t m_ui16Message;
    CKObject* m_pObject;  // the object the parameter carried
};

// An object of the kinds the test gives it, which records the messages it gets.
class KindObject : public CKObject {
public:
    explicit KindObject(std::vector<uint32_t> a_Kinds = {}) : m_Kinds(std::move(a_Kinds)) {}
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        for (uint32_t ui32Kind : m_Kinds)
            if (ui32Kind == a_ui32ClassId) return true;
        return CKObject::IsKindOf(a_ui32ClassId);
    }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Received.push_back({a_ui16Message, ObjectParam(a_pParam)});
        return 0;
    }
    std::vector<uint32_t> m_Kinds;
    std::vector<Received> m_Received;
};

// Answers what the test sets and records the camera sets and gauges it is asked for.
class HeroGameManager : public testdata::FakeGameManager {
public:
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return (m_bIsGameManagerKind && a_ui32ClassId == hero_holders::kGameManager) ||
               FakeGameManager::IsKindOf(a_ui32ClassId);
    }
    const CKHeroStartPlacement* GetHeroStartPlacement(uint8_t a_ui8Hero) override {
        auto it = m_Placements.find(a_ui8Hero);
        return it == m_Placements.end() ? nullptr : &it->second;
    }
    CKObject* GetUseTarget(uint8_t a_ui8Controller, uint8_t* a_pui8Mode) override {
        if (a_ui8Controller != 0 || !m_pUseTarget) return nullptr;
        *a_pui8Mode = m_ui8UseMode;
        return m_pUseTarget;
    }
    CKObject* GetEnemyGroup() override { return m_pEnemyGroup; }
    uint8_t GetLives(uint8_t) override { return m_ui8Lives; }
    uint8_t GetMaxLives(uint8_t) override { return m_ui8StartLives; }
    int32_t GetCoins() override { return m_i32Coins; }
    uint16_t GetAbilityMask() override { return m_ui16Abilities; }
    bool AreAllAbilitiesUnlocked() override { return m_bAllAbilities; }
    bool IsSpecialModeActive() override { return m_bSpecialMode; }
    float GetHeroTimingValue() override { return m_fTiming; }
    uint32_t GetPlayerCounter(uint8_t a_ui8Player) override { return m_aui32Counters[a_ui8Player & 1]; }
    void SelectCameraSet(int a_iIndex) override { m_CameraSets.push_back(a_iIndex); }
    void HideBarGauge(uint8_t, uint8_t a_ui8Hero) override { m_HiddenGauges.push_back(a_ui8Hero); }
    float GetPlayerFactor(uint8_t) override { return m_fPlayerFactor; }
    void SetPlayerCarrying(uint8_t a_ui8Hero, bool a_bOn) override { m_Carrying.push_back({a_ui8Hero, a_bOn}); }
    void OnKnockAway() override { ++m_iKnockAways; }
    uint8_t GetAimPermission() override { return m_ui8AimPermission; }
    void SetEventPlayers(int a_iVariant, int a_iHero) override { m_EventPlayers.push_back({a_iVariant, a_iHero}); }
    // Records the messages; the heroes' combo announcements (0x26CF) with their level.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        int32_t i32Value = 0;
        if (a_ui16Message == CKHkY6Hero::kComboMessage && a_pParam) std::memcpy(&i32Value, a_pParam, sizeof i32Value);
        m_Messages.push_back({a_ui16Message, i32Value});
        return FakeGameManager::HandleMessage(a_ui16Message, a_pParam);
    }

    bool m_bIsGameManagerKind = false;
    CKObject* m_pEnemyGroup = nullptr;
    std::map<uint8_t, CKHeroStartPlacement> m_Placements;
    CKObject* m_pUseTarget = nullptr;
    uint8_t m_ui8UseMode = 0;
    uint8_t m_ui8Lives = 3;
    uint8_t m_ui8StartLives = 3;
    int32_t m_i32Coins = 5;
    uint16_t m_ui16Abilities = 0;
    bool m_bAllAbilities = false;
    bool m_bSpecialMode = false;
    float m_fTiming = 0.0f;
    uint32_t m_aui32Counters[2] = {0, 0};
    std::vector<int> m_CameraSets;
    std::vector<uint8_t> m_HiddenGauges;
    float m_fPlayerFactor = 0.0f;
    std::vector<std::pair<uint8_t, bool>> m_Carrying;
    int m_iKnockAways = 0;
    uint8_t m_ui8AimPermission = 0;
    std::vector<std::pair<int, int>> m_EventPlayers;
    std::vector<std::pair<uint16_t, int32_t>> m_Messages;
};

// The story group, whose tables a test may replace: the rule tables, and the speed-class
// and jump-chain counts of one slot.
class TestHeroGroup : public CKGrpY6Hero {
public:
    struct Table {
        const CKHeroRule* m_pRows = nullptr;
        uint8_t m_ui8Count = 0;
    };
    const CKHeroRule* GetMotionRules() override {
        return m_Motion.m_pRows ? m_Motion.m_pRows : CKGrpY6Hero::GetMotionRules();
    }
    uint8_t GetMotionRuleCount() override {
        return m_Motion.m_pRows ? m_Motion.m_ui8Count : CKGrpY6Hero::GetMotionRuleCount();
    }
    uint8_t GetSpeedClassCount(uint8_t a_ui8Hero) override {
        return a_ui8Hero == m_ui8EmptySlot ? 0 : CKGrpY6Hero::GetSpeedClassCount(a_ui8Hero);
    }
    uint8_t GetJumpChainLength(uint8_t a_ui8Hero) override {
        return a_ui8Hero == m_ui8EmptySlot ? 0 : CKGrpY6Hero::GetJumpChainLength(a_ui8Hero);
    }
    bool IsInsidePassZone(CKHkY6Hero* a_pHero) override {
        return a_pHero && a_pHero->m_ui8HeroIndex == m_ui8HeroInPassZone;
    }
    Table m_Motion;
    uint8_t m_ui8EmptySlot = 255;  // the slot whose speed classes and jumps are none
    uint8_t m_ui8HeroInPassZone = 255;  // the hero the pass manager's zones hold
};

class HeroFixture : public testing::Test {
protected:
    enum Ref : int32_t {
        REF_GROUP = 1,
        REF_HERO = 10,  // heroes 10, 11, 12
        REF_NODE = 20,  // their scene nodes 20, 21, 22
    };
    static constexpr int kHeroes = 3;

    void SetUp() override {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        ClearLastRecordError();
        m_Resolver.m_Objects[REF_GROUP] = &m_Group;
        for (int i = 0; i < kHeroes; ++i) {
            m_Resolver.m_Objects[REF_HERO + i] = &m_aHeroes[i];
            m_Resolver.m_Objects[REF_NODE + i] = &m_aNodes[i];
        }
        testdata::HeroGroupSpec group;
        group.heroes = {REF_HERO, REF_HERO + 1, REF_HERO + 2};
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::HeroGroupRecord(group)), &m_Resolver));
        for (int i = 0; i < kHeroes; ++i) m_aSpecs[i] = Spec(static_cast<uint8_t>(i));
    }
    void TearDown() override {
        CKHkY6HeroBase::SetStepTrace(nullptr, nullptr);
        for (CKHkY6Hero& hero : m_aHeroes) hero.Release();
        m_Group.Release();
        CKYellowPages::SetGameManager(m_pPreviousGame);
        ClearLastRecordError();
    }

    // Story hero i: its own node, following hero 0, at x = 2i facing +z.
    testdata::HeroSpec Spec(uint8_t a_ui8Hero) const {
        testdata::HeroSpec spec = testdata::StoryHeroSpec(a_ui8Hero, REF_GROUP);
        spec.hook.node = REF_NODE + a_ui8Hero;
        spec.followed = spec.startFollowed = 0;
        spec.startPosition = {2.0f * a_ui8Hero, 0.0f, 0.0f};
        return spec;
    }
    // Loads the heroes from m_aSpecs and starts the level: after-load, then placement.
    void StartLevel() {
        for (int i = 0; i < kHeroes; ++i)
            ASSERT_TRUE(scenetest::LoadRecord(&m_aHeroes[i], testdata::RecordData(testdata::HeroRecord(m_aSpecs[i])),
                                              &m_Resolver))
                << LastRecordError();
        m_Group.AfterLoad(0);
        for (CKHkY6Hero& hero : m_aHeroes) hero.AfterLoad(0);
        m_Group.PlaceFromState();
        for (CKHkY6Hero& hero : m_aHeroes) hero.PlaceFromState();
    }
    // Every hero's frame at the time.
    void RunFrame(float a_fSeconds) {
        m_Frame.At(a_fSeconds);
        for (CKHkY6Hero& hero : m_aHeroes) hero.Update(&m_Frame);
    }
    CKHkY6Hero& Leader() { return m_aHeroes[0]; }
    CKHkY6Hero& Follower() { return m_aHeroes[1]; }

    HeroGameManager m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    testdata::MapResolver m_Resolver;
    TestHeroGroup m_Group;
    CKHkY6Hero m_aHeroes[kHeroes];
    CNode m_aNodes[kHeroes];
    testdata::HeroSpec m_aSpecs[kHeroes];
    Frame m_Frame;
};

}  // namespace herotest
