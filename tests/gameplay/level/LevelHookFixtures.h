/*
 * Gives tests of level hooks an environment in which inputs are plain public fields and calls such
 * as hero claims are kept for later checks. The fixture installs its own game manager, trigger
 * service and collision service in CKYellowPages, loads a hook from a record, then drives it by
 * hand through Tick. During an update, whatever code asks the directory for a service or the hero
 * group reaches the fixture's members. A test therefore sets fields first, ticks next and inspects
 * the results last.
 */
#pragma once
// Recording stand-ins for what the level hooks reach above the gameplay framework: the
// trigger service behind event lists, the collision service's zone test, the heroes and
// the game manager, physics bodies, particle emitters, counters and the counter effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKCameraLinkInterface.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "gameplay/interfaces/CKPhysicsBodyInterface.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/gameplay/RecordingFxData.h"
#include "support/graphics/RecordingCollision.h"

namespace levelhooktest {

// A plain object of the tests' own class, for references that name something.
class TestObject : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    // The plain object classes declared here share category 12 and differ in class index, so a
    // further one needs an index of its own to stay distinguishable.
    uint32_t GetClassIndex() const override { return 2045; }
};

using testdata::FakeHero;

// Three heroes, outside the zone and none leading, until the test says otherwise.
class FakeHeroGroup : public testdata::FakeHeroGroup {
public:
    FakeHeroGroup() {
        for (int32_t i = 0; i < 3; ++i) {
            m_aHeroes[i].m_Position = {-5, 0, 0};
            m_aHeroes[i].m_bLeader = false;
            // The pointers lead into this object's own array, so the group has to stay where it
            // was built; a memberwise copy would still point at the heroes of the source.
            m_apHeroes[i] = &m_aHeroes[i];
        }
    }
    FakeHero m_aHeroes[3];
};

// One recorded call to ClaimHeroInteraction. The pointers are kept as passed and own nothing.
struct Claim {
    CKObject* object;
    void* parameter;
    int player;
};

class HookGameManager : public testdata::FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetBonusGroup() override { return m_pBonusGroup; }
    CKObject* GetLevelPotion() override { return m_pPotion; }
    void ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) override {
        // Claims are appended in call order and repeats are kept, so a test can check both the
        // sequence and the number of calls.
        m_Claims.push_back({a_pObject, a_pParameter, a_iPlayer});
    }
    CKObject* m_pHeroes = nullptr;
    CKObject* m_pBonusGroup = nullptr;
    CKObject* m_pPotion = nullptr;
    std::vector<Claim> m_Claims;
};

// Translation-only frame: world = position + local.
class FakeBody : public CKObject, public CKPhysicsBodyInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2046; }
    uint32_t GetFlags() override { return m_ui32Flags; }
    const CVector3* GetLinearVelocity() override { return &m_Linear; }
    const CVector3* GetAngularVelocity() override { return &m_Angular; }
    const CVector3* GetPosition() override { return &m_Position; }
    // Rotation plays no part, whatever m_Angular holds: with m_Position {1, 2, 3}, local {0, 1, 0}
    // becomes {1, 3, 3}.
    void LocalToWorld(const CVector3* a_pLocal, CVector3* a_pWorld) override {
        *a_pWorld = {m_Position.x + a_pLocal->x, m_Position.y + a_pLocal->y, m_Position.z + a_pLocal->z};
    }
    uint32_t GetContactCount() override { return static_cast<uint32_t>(m_Contacts.size()); }
    // The index is not checked and must be below GetContactCount(). The pointer leads into the
    // vector, so adding contacts afterwards can invalidate it.
    const Contact* GetContact(uint32_t i) override { return &m_Contacts[i]; }
    uint32_t GetContactGroupCount() override { return static_cast<uint32_t>(m_Groups.size()); }
    uint32_t GetGroupPointCount(uint32_t g) override { return static_cast<uint32_t>(m_Groups[g].size()); }
    const GroupPoint* GetGroupPoint(uint32_t g, uint32_t p) override { return &m_Groups[g][p]; }

    uint32_t m_ui32Flags = kActiveBit;
    CVector3 m_Linear{0, 0, 0}, m_Angular{0, 0, 0}, m_Position{0, 0, 0};
    std::vector<Contact> m_Contacts;
    // The outer index is the group and the inner one the point: {{a, b}, {c}} reports two groups
    // of 2 and 1 points, and GetGroupPoint(0, 1) yields b. Nothing ties these to m_Contacts; a
    // test fills each separately.
    std::vector<std::vector<GroupPoint>> m_Groups;
};

using FakeEmitter = testdata::RecordingEmitter;

// A clock that never advances by itself: the test writes m_fTime, and SetRunning only records the
// flag.
class FakeTimeCounter : public CKObject, public CKTimeCounterInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2048; }
    float GetTime() override { return m_fTime; }
    float GetPeriod() override { return m_fPeriod; }
    void SetRunning(bool a_bOn) override { m_bRunning = a_bOn; }
    // Stops the counter as well as zeroing the time, while the period is kept.
    void Reset() override {
        m_fTime = 0.0f;
        m_bRunning = false;
    }
    float m_fTime = 0.0f, m_fPeriod = 60.0f;
    bool m_bRunning = false;
};

class FakeIntegerCounter : public CKObject, public CKIntegerCounterInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2049; }
    int32_t GetValue() override { return m_i32Value; }
    int32_t GetMaximum() override { return m_i32Maximum; }
    // Returns to m_i32Initial rather than to zero, so a test can tell a reset from a plain clear:
    // with an initial value of 3, a value of 7 goes back to 3.
    void Reset() override { m_i32Value = m_i32Initial; }
    int32_t m_i32Value = 0, m_i32Maximum = 10, m_i32Initial = 0;
};

class FakeCameraLink : public CKObject, public CKCameraLinkInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2051; }
    bool GetTargetPair(CKObject** a_ppFirst, CKObject** a_ppSecond) override {
        *a_ppFirst = m_pFirst;
        *a_ppSecond = m_pSecond;
        // Only the first target decides the result. Both outputs are written even when it is
        // false, and the second may be null when it is true.
        return m_pFirst != nullptr;
    }
    CKObject* GetDefaultTarget() override { return m_pDefault; }
    CKObject *m_pFirst = nullptr, *m_pSecond = nullptr, *m_pDefault = nullptr;
};

// Puts the stand-ins in the directory for one test and takes them out again.
class LevelHookTest : public testing::Test {
protected:
    void SetUp() override {
        // The previous entries must be read before the setters below replace them, or TearDown
        // would have nothing to restore. A derived fixture that overrides SetUp has to call this
        // one.
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_Game.m_pHeroes = &m_Heroes;
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        CKYellowPages::SetSrvCollision(&m_Zones);
        // The zone holds every point with x from 0 to 10.
        m_Zones.m_Zones[&m_Zone] = {{0.0f, -1.0e9f, -1.0e9f}, {10.0f, 1.0e9f, 1.0e9f}};
        ClearLastRecordError();
    }
    void TearDown() override {
        // The directory holds pointers to members of this fixture, which is destroyed after the
        // test, so they have to be replaced here.
        CKYellowPages::SetGameManager(m_pPreviousGame);
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
        ClearLastRecordError();
    }
    // Loads a record whose references are indices into a_Objects.
    bool Load(CKObject* a_pHook, const testdata::Record& a_Record, std::vector<CKObject*> a_Objects) {
        // The resolver lives only for this call. With a_Objects {&m_Zone, &body}, reference 1
        // resolves to the body; the table does not own the objects.
        scenetest::TableResolver resolver;
        resolver.m_Objects = std::move(a_Objects);
        return scenetest::LoadRecord(a_pHook, testdata::RecordData(a_Record), &resolver);
    }
    void Tick(CKManagedObject* a_pObject, float a_fDelta = 0.1f) {
        // Time moves forward before the update, so the first default tick shows time 0.1 with
        // delta 0.1 and the second 0.2. The clock is shared: ticking two objects in turn advances
        // it twice.
        m_fTime += a_fDelta;
        m_Timer.Set(m_fTime, a_fDelta);
        a_pObject->Update(&m_Timer);
    }

    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
    CKService* m_pPreviousCollision = nullptr;
    HookGameManager m_Game;
    FakeHeroGroup m_Heroes;
    testdata::RecordingTriggers m_Triggers{64};
    testdata::RecordingCollision m_Zones;
    TestObject m_Zone;
    scenetest::TestTimer m_Timer;
    float m_fTime = 0.0f;
};

// Refused with a "K_Err" text naming the record.
inline bool RefusedAs(const char* a_szRecord) {
    const std::string error = LastRecordError();
    // Searching backwards from position 0 can match only at the start, which makes the first test
    // a prefix check. The name may stand anywhere in the text, also inside a longer name, and an
    // empty error gives false.
    return error.rfind("K_Err", 0) == 0 && error.find(a_szRecord) != std::string::npos;
}

}  // namespace levelhooktest
