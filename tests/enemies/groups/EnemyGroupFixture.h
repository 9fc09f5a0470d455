/*
 * Sets up an enemy group whose surroundings write down what it tells them. EnemyGroupTest puts its
 * own game manager and trigger service into CKYellowPages, gives the group's event lists an
 * operand and connects two zones to their components. A test then fills in component fields, calls
 * Claim, wakes fake enemies and moves time on with Frame. The fakes answer from public fields and
 * append calls to vectors, which the test compares afterwards. CKYellowPages is shared beyond one
 * test, so SetUp keeps the earlier entries and TearDown puts them back.
 */
#pragma once
// The enemy group and a fight zone with recording stand-ins for what they ask of the
// game: enemies, heroes, the game manager, the trigger service that fires their lists,
// the counter effect, the arena contest game and the rhythm devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "enemies/groups/CKEnemyGroupMember.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/interfaces/CKHkCertamicGameArenaInterface.h"
#include "enemies/interfaces/CKHkY6SoundActivatorInterface.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "support/core/MapResolver.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/gameplay/RecordingFxData.h"

namespace enemygrouptest {

using testdata::RecordingCounterFx;

// An object the records reference; it counts what it is told.
class Noted : public CKObject {
    K_DECLARE_CLASS_WITH(Noted, CKObject, CKClassIdentity::Concrete(12, 2301, "EnemyGroupNoted"))
public:
    int AfterLoad(int a_iKind) override {
        m_AfterLoads.push_back(a_iKind);
        return 1;
    }
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_AfterLoads;
    std::vector<int> m_Codes;
};

// An enemy hook as the group sees it, under the enemy hook's identity.
class FakeEnemy : public CKEntity, public CKEnemyGroupMember {
    // It carries the hook's class identity but does not derive from CKHkY6Enemy, so it must not be
    // cast to that class.
    K_DECLARE_CLASS_WITH(FakeEnemy, CKEntity, class_ids::CKHkY6Enemy)
public:
    FakeEnemy() = default;
    // The remaining fields keep their defaults: free, willing to take the target, with no attacker
    // and no holder.
    FakeEnemy(uint8_t a_ui8Role, CKObject* a_pSquad) : m_ui8Role(a_ui8Role), m_pSquad(a_pSquad) {}
    uint8_t GetRole() const override { return m_ui8Role; }
    CKObject* GetSquad() const override { return m_pSquad; }
    uint8_t GetEnemyType() const override { return m_ui8Type; }
    const CVector3& GetPosition() const override { return m_Position; }
    CKObject* GetEffectNode() const override { return m_pNode; }
    void OnRhythmNote(int32_t a_i32Note) override { m_Notes.push_back(a_i32Note); }
    bool IsNotRecovering() override { return m_bFree; }
    // The request is noted before the answer, so refused requests show up as well.
    bool RequestZoneTarget(CKEnemyGroupMember* a_pFrom) override {
        m_Requests.push_back(a_pFrom);
        return m_bTakesTarget;
    }
    CKObject* GetLastAttacker() const override { return m_pAttacker; }
    CKObject* GetHolder() const override { return m_pHolder; }
    uint8_t GetLastHitKind() const override { return m_ui8HitKind; }

    uint8_t m_ui8Role = CKEnemyGroupMember::kNoRole;
    CKObject* m_pSquad = nullptr;
    uint8_t m_ui8Type = 0;
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CKObject* m_pNode = nullptr;
    bool m_bFree = true;
    bool m_bTakesTarget = true;
    CKObject* m_pAttacker = nullptr;
    CKObject* m_pHolder = nullptr;
    uint8_t m_ui8HitKind = 0;
    std::vector<int32_t> m_Notes;
    std::vector<CKEnemyGroupMember*> m_Requests;
};

// A hero that is an object, as attackers and holders are.
class HeroObject : public CKObject, public testdata::FakeHero {
    K_DECLARE_CLASS_WITH(HeroObject, CKObject, CKClassIdentity::Concrete(12, 2302, "EnemyGroupHero"))
public:
    bool HitsCountDouble() override { return m_bDouble; }
    bool m_bDouble = false;
};

// A group whose members the test links.
class TestGroup : public CKGroup {
    K_DECLARE_CLASS_WITH(TestGroup, CKGroup, CKClassIdentity::Concrete(4, 2303, "EnemyGroupTestGroup"))
public:
    // Chains the members in the order given by walking backwards and putting each one at the head:
    // for {A, B}, B gets a null next and A then points to B. An empty list leaves the group empty.
    // The link lives in the entity, so linking it into a second group would break the first chain.
    void Link(std::vector<CKEntity*> a_Members) {
        m_pMembers = nullptr;
        for (auto it = a_Members.rbegin(); it != a_Members.rend(); ++it) {
            (*it)->m_pNextInGroup = m_pMembers;
            m_pMembers = *it;
        }
    }
};

class RecordingArena : public CKObject, public CKHkCertamicGameArenaInterface {
    K_DECLARE_CLASS_WITH(RecordingArena, CKObject, CKClassIdentity::Concrete(12, 2305, "EnemyGroupArena"))
public:
    void OnEnemyBeaten(CKObject* a_pHero, uint8_t a_ui8Type) override { m_Beaten.emplace_back(a_pHero, a_ui8Type); }
    void OnEnemyHit(CKObject* a_pHero, uint8_t a_ui8Kind, bool a_bDouble) override {
        m_Hits.emplace_back(a_pHero, a_ui8Kind, a_bDouble);
    }
    void RaiseMultiplier(CKObject* a_pHero) override { m_Raised.push_back(a_pHero); }
    std::vector<std::pair<CKObject*, uint8_t>> m_Beaten;
    std::vector<std::tuple<CKObject*, uint8_t, bool>> m_Hits;
    std::vector<CKObject*> m_Raised;
};

class RecordingDevice : public CKHkY6SoundActivatorInterface {
public:
    int32_t GetCurrentStep() override { return m_i32Step; }
    // Steps other than the current one answer -1, which exposes a caller that asks for the wrong
    // step.
    int32_t GetStepNote(int32_t a_i32Step) override { return a_i32Step == m_i32Step ? m_i32Note : -1; }
    void OnEnemyHit(uint8_t a_ui8Role, bool a_bHeavy, const CVector3& a_Position, CKObject* a_pAttacker) override {
        // Of the position only x is kept, enough to tell the enemies of a test apart.
        m_Hits.emplace_back(a_ui8Role, a_bHeavy, a_Position.x, a_pAttacker);
    }
    int32_t m_i32Step = 3;
    int32_t m_i32Note = 2;
    std::vector<std::tuple<uint8_t, bool, float, CKObject*>> m_Hits;
};

class HeroGroup : public testdata::FakeHeroGroup {
public:
    bool GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) override {
        m_Kinds.push_back(a_ui8Kind);
        // The kind goes into x so that the test can see which frame it got; the rest of the matrix
        // is left as it was.
        a_pOut->m_Pos = CVector3{static_cast<float>(a_ui8Kind), 0.0f, 0.0f};
        return true;
    }
    std::vector<uint8_t> m_Kinds;
};

class EnemyGame : public testdata::HeroGameManager {
public:
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    int32_t AddKills(int32_t a_i32Count) override {
        m_Kills.push_back(a_i32Count);
        return 0;
    }
    void SetEnemyCount(int32_t a_i32Count) override { m_EnemyCounts.push_back(a_i32Count); }
    CKObject* m_pEnemies = nullptr;
    std::vector<int32_t> m_Kills;
    std::vector<int32_t> m_EnemyCounts;
};

// A timer without a clock: time passes only through the delta that a test writes into m_afDelta.
class FrameTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

// Loads one record from bytes through the resolver; answers whether the stream held.
inline bool LoadFromBytes(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, CKReferenceResolver* a_pResolver,
                          int a_iKind = 0) {
    CKMemoryBuffer buffer;
    // The 16 spare bytes keep the requested size above 0 when the record is empty.
    if (!buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64)) return false;
    // An empty vector may answer a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!a_Bytes.empty()) std::memcpy(buffer.GetData(), a_Bytes.data(), a_Bytes.size());
    // Cuts the buffer back to the record's own length, so the spare bytes do not count as data.
    buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    // The resolver has to be in place before Load, which may look up references while it reads.
    stream.SetReferenceResolver(a_pResolver);
    a_pObject->Load(&stream, a_iKind);
    const bool bHeld = !stream.HasReadError();
    stream.Close();
    return bHeld;
}

// The refusal's text names the record.
inline bool RefusedAs(const char* a_szRecord) {
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix, for example "K_Err: enemy group beacons record".
    return std::string(LastRecordError()).rfind(std::string("K_Err: ") + a_szRecord + " record", 0) == 0;
}

// The group in play: the game manager hands it out, a zone with its component claims it,
// and its event lists name one operand each so that firing them reaches the triggers.
class EnemyGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An error text left by an earlier test would otherwise satisfy RefusedAs.
        ClearLastRecordError();
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Game.m_pEnemies = &m_Group;
        m_Game.m_pHeroes = &m_Heroes;
        for (CKEventList& events : m_Group.m_aEvents) {
            // The lists share one operand: m_pOperand serves as an array of one entry. Count tells
            // them apart by the address of the list.
            events.m_ppEntries = &m_pOperand;
            events.m_ui32Count = 1;
        }
        m_Zone.m_pCpnt = &m_Cpnt;
        m_OtherZone.m_pCpnt = &m_OtherCpnt;
        m_Counter.m_i32Minimum = 0;
        m_Counter.m_i32Maximum = 10;
        // A claim puts the counter back to this value, so a test that wants another one sets it
        // after Claim.
        m_Counter.m_i32Initial = 3;
        m_Counter.m_i32Value = 3;
    }
    // m_Game and m_Triggers are destroyed with the fixture; without this the yellow pages would
    // keep pointing at them.
    void TearDown() override {
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        CKYellowPages::SetGameManager(m_pPreviousGame);
        ClearLastRecordError();
    }
    // The zone's component in that mode claims the group.
    void Claim(uint32_t a_ui32Mode) {
        // The mode comes first because the claim acts on it: a counted fight is active at once, a
        // hit-sustained one waits. Claiming again with another mode starts over under the new
        // rules.
        m_Cpnt.m_ui32Mode = a_ui32Mode;
        m_Group.SetFightZone(&m_Zone);
    }
    void Frame(float a_fDelta) {
        // One step of the group with that many seconds; the value stays in the timer for later
        // direct calls.
        m_Timer.m_afDelta[0] = a_fDelta;
        m_Group.Update(&m_Timer);
    }
    void Wake(std::vector<FakeEnemy*> a_Enemies) {
        for (FakeEnemy* pEnemy : a_Enemies) m_Group.AddAwakeMember(pEnemy);
    }
    // How often the list with that index was fired, found by its address in the group.
    int Fired(uint32_t a_ui32List) const { return m_Triggers.Count(&m_Group.m_aEvents[a_ui32List]); }

    CKGrpY6Enemy m_Group;
    CKGrpFightZone m_Zone, m_OtherZone;
    CKY6FightZoneCpnt m_Cpnt, m_OtherCpnt;
    CKIntegerCounter m_Counter;
    EnemyGame m_Game;
    HeroGroup m_Heroes;
    testdata::RecordingTriggers m_Triggers{64};
    FrameTimer m_Timer;
    Noted m_Operand;
    CKObject* m_pOperand = &m_Operand;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
};

}  // namespace enemygrouptest
