// The registry of active mechanisms and the mechanism group seen from outside: hooks
// entering and leaving it with their sectors, its full-table guard, the switch command,
// the mechanism group's components and the records of hooks and mechanism groups.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/objects/CKYellowPages.h"
#include <cstring>

#include "core/loading/RecordErrors.h"
#include "gameplay/CKGrpY6Meca.h"
#include "gameplay/CKMecaCpnt.h"
#include "gameplay/LifeFixtures.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/FakeManagers.h"
#include "writers/gameplay/LifeRecords.h"

using namespace lifetest;
using Strings = std::vector<std::string>;

namespace {

// Lets the hooks find the group under test: they are not handed it, and reach its registry through
// the game manager in the directory.
class MecaGameManager : public testdata::FakeGameManager {
public:
    CKObject* GetMecaGroup() override { return m_pMecaGroup; }
    CKObject* m_pMecaGroup = nullptr;
};

class LoggedComponent : public CKMecaCpntBase {
public:
    explicit LoggedComponent(std::string a_Name) : m_Name(std::move(a_Name)) {}
    uint32_t GetClassIndex() const override { return 2044; }
    void Reset() override { Log().push_back(m_Name + ".Reset"); }
    void Stop() override { Log().push_back(m_Name + ".Stop"); }
    void Tick(CKTimer*) override { Log().push_back(m_Name + ".Tick"); }
    std::string m_Name;
};

class MecaRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // The directory is global, so the manager found here is put back in TearDown and the other
        // tests do not see this fixture's one.
        m_pPrevious = CKYellowPages::GetGameManager();
        m_Game.m_pMecaGroup = &m_Group;
        CKYellowPages::SetGameManager(&m_Game);
        // The group goes through AfterLoad before a hook tries to register; TearDown pairs it with
        // Release.
        m_Group.AfterLoad(0);
        ClearLastRecordError();
        Log().clear();
    }
    void TearDown() override {
        CKYellowPages::SetGameManager(m_pPrevious);
        m_Group.Release();
        ClearLastRecordError();
        Log().clear();
    }
    // The registered hooks' names, up to the first empty entry.
    Strings Registered() const {
        Strings names;
        // The registry ends at its first null entry, so this walk is only as sound as the
        // terminator. The cast holds because these tests register nothing but LoggedHook objects.
        for (CKHook* const* pp = m_Group.GetRegistry(); *pp; ++pp) names.push_back(static_cast<LoggedHook*>(*pp)->m_Name);
        return names;
    }
    // The sector is set before AfterLoad, as loading a record would do. The returned reference
    // stays valid while more hooks are added, because the deque does not move them.
    LoggedHook& AddHook(const std::string& a_Name, int32_t a_i32Sector) {
        LoggedHook& hook = m_Hooks.emplace_back(a_Name);
        hook.m_i32ActivationId = a_i32Sector;
        hook.AfterLoad(0);
        return hook;
    }
    void Broadcast(bool a_bActivate, int a_iSector) {
        // The call goes to each hook regardless of its sector; the hook itself compares the number
        // with its own and ignores a foreign one.
        for (LoggedHook& hook : m_Hooks) a_bActivate ? hook.ActivateIf(a_iSector) : hook.DeactivateIf(a_iSector);
    }

    CKGameManagerInterface* m_pPrevious = nullptr;
    MecaGameManager m_Game;
    CKGrpY6Meca m_Group;
    std::deque<LoggedHook> m_Hooks;
};

TEST_F(MecaRegistryTest, HooksAreListedWhileTheirSectorIsActiveOnceEachAndGapsClose) {
    AddHook("first", 3);
    LoggedHook& second = AddHook("second", 3);
    AddHook("third", 3);
    AddHook("elsewhere", 9);
    EXPECT_TRUE(second.m_ui32Flags & CKEntity::kInactiveBit) << "loading leaves hooks inactive";
    EXPECT_TRUE(Registered().empty());

    Broadcast(true, 3);
    // The repeat is intended: a hook that is already listed must not take a second entry.
    Broadcast(true, 3);
    EXPECT_EQ(Registered(), (Strings{"first", "second", "third"})) << "no duplicates";
    EXPECT_FALSE(second.m_ui32Flags & CKEntity::kInactiveBit);
    // RegisterActive returns the hook if it was listed already and null if it has just been
    // entered, as the next test shows.
    EXPECT_EQ(m_Group.RegisterActive(&second), &second) << "a listed hook is answered";
    EXPECT_EQ(Registered().size(), 3u);

    second.DeactivateIf(3);
    // Removal closes the gap and keeps the order: "third" moves from entry 2 to entry 1, and entry
    // 2 becomes the new terminator.
    EXPECT_EQ(Registered(), (Strings{"first", "third"}));
    EXPECT_EQ(m_Group.GetRegistry()[2], nullptr);
    EXPECT_TRUE(second.m_ui32Flags & CKEntity::kInactiveBit);
    m_Group.UnregisterActive(&second);
    EXPECT_EQ(Registered(), (Strings{"first", "third"})) << "an absent hook changes nothing";
}

TEST_F(MecaRegistryTest, AFullTableRefusesTheNextHookWithoutWritingPastItsTerminator) {
    // One entry fewer than the table's size, because the last entry has to stay null to end the
    // list.
    for (uint32_t i = 0; i < CKGrpMecaBase::kRegistrySize - 1; ++i) AddHook("h" + std::to_string(i), 1);
    Broadcast(true, 1);
    ASSERT_EQ(Registered().size(), CKGrpMecaBase::kRegistrySize - 1);
    // Sector 2 keeps this hook apart from the ones in sector 1, so it alone asks for a place in
    // the full table.
    LoggedHook& extra = AddHook("extra", 2);
    extra.ActivateIf(2);
    EXPECT_EQ(Registered().size(), CKGrpMecaBase::kRegistrySize - 1);
    // If the refused hook had been written here, a walk to the first null would run off the end of
    // the table.
    EXPECT_EQ(m_Group.GetRegistry()[CKGrpMecaBase::kRegistrySize - 1], nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos);
    // A place freed is taken again, at the end.
    m_Hooks.front().DeactivateIf(1);
    // h0 has left and the others have moved down by one, so "extra" fits before the terminator.
    // The null answer means it was newly entered.
    EXPECT_EQ(m_Group.RegisterActive(&extra), nullptr);
    EXPECT_EQ(Registered().back(), "extra");
    EXPECT_EQ(Registered().front(), "h1");
}

TEST_F(MecaRegistryTest, TheSwitchCommandTurnsTheHookOnOrOff) {
    struct Case {
        int32_t kind, value;
        int answer;
        Strings calls;
    };
    // For kind 1 only the value 1 switches on; 0 and also 2 switch off. Kind 2 is answered with 0
    // and does not reach SetOn.
    const Case cases[] = {{1, 1, 1, {"hook.On"}}, {1, 0, 1, {"hook.Off"}}, {1, 2, 1, {"hook.Off"}}, {2, 1, 0, {}}};
    LoggedHook hook;
    for (const Case& c : cases) {
        Log().clear();
        CKHook::Command command{c.kind, c.value};
        EXPECT_EQ(hook.OnCommand(&command), c.answer) << c.kind << "/" << c.value;
        EXPECT_EQ(Log(), c.calls) << c.kind << "/" << c.value;
    }
}

TEST_F(MecaRegistryTest, TheGroupResetsStopsAndTicksItsComponentsInOrder) {
    LoggedComponent a("a"), b("b");
    scenetest::TableResolver resolver;
    // The record's component references 0 and 1 are indexes into this table, so the order in the
    // record is a, b.
    resolver.m_Objects = {&a, &b};
    ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::MecaGroupRecord({}, {0, 1})), &resolver))
        << LastRecordError();
    m_Group.ResetToInitial();
    // The null timer is passed on to Tick, which the logging components ignore.
    m_Group.Update(nullptr);
    m_Group.StopRunning();
    // The group maps its own phases onto the components: ResetToInitial to Reset, Update to Tick,
    // StopRunning to Stop.
    EXPECT_EQ(Log(), (Strings{"a.Reset", "b.Reset", "a.Tick", "b.Tick", "a.Stop", "b.Stop"}));
    EXPECT_EQ(m_Group.m_ui32Priority, CKGrpMecaBase::kPriority);
    EXPECT_TRUE(m_Group.IsKindOf(class_ids::GroupFamily.Id()));
}

TEST(CKGrpMecaBase, NoComponentsGiveAnEmptyArrayOfTen) {
    CKGrpY6Meca group;
    scenetest::TableResolver resolver;
    ASSERT_TRUE(scenetest::LoadRecord(&group, testdata::RecordData(testdata::MecaGroupRecord({}, {})), &resolver));
    EXPECT_EQ(group.m_Components.Count(), 0u);
    // Room for ten is set aside even though the record lists no component.
    EXPECT_EQ(group.m_Components.Capacity(), 10u);
    // There is no expectation after these two calls; they have to get through an array with no
    // entries.
    group.ResetToInitial();
    group.Update(nullptr);
}

TEST(CKGrpMecaBase, BadRecordsAreRefusedAndKeepTheComponentsItHad) {
    LoggedComponent kept("kept");
    CKMecaCpnt component;
    CKGrpY6Meca other;
    scenetest::TableResolver resolver;
    // Index 0 is the component the group starts with, 1 is a valid replacement and 2 has the wrong
    // type for a component.
    resolver.m_Objects = {&kept, &component, &other};
    struct Case {
        const char* what;
        testdata::Record record;
    };
    // Each list starts with the valid reference 1, so a loader that stored components while
    // reading would already have replaced the old one when it meets the fault. The first case
    // claims 1000 components but holds one reference; the last has a single byte where the count
    // belongs.
    const Case cases[] = {
        {"more components than the record holds", testdata::MecaGroupRecord({}, {1}, 1000)},
        {"a component that is a group", testdata::MecaGroupRecord({}, {1, 2})},
        {"a null component", testdata::MecaGroupRecord({}, {1, testdata::kNoRef})},
        {"a reference past the table", testdata::MecaGroupRecord({}, {1, 40})},
        {"a cut count", [](testdata::ByteWriter& out) { testdata::GroupFieldsRecord({})(out); out.U8(1); }},
    };
    for (const Case& c : cases) {
        // A new group for each case, loaded with "kept" first, so that a refusal has something it
        // could lose.
        CKGrpY6Meca group;
        ASSERT_TRUE(scenetest::LoadRecord(&group, testdata::RecordData(testdata::MecaGroupRecord({}, {0})), &resolver));
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&group, testdata::RecordData(c.record), &resolver)) << c.what;
        EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u) << c.what;
        ASSERT_EQ(group.m_Components.Count(), 1u) << c.what;
        EXPECT_EQ(group.m_Components[0], &kept) << c.what;
    }
    ClearLastRecordError();
}

TEST(CKHook, TheRecordIsReadForKindZeroOnlyAndRefusedWhole) {
    LoggedHook owner("owner"), next("next");
    CKMecaCpnt notANode;
    scenetest::TableResolver resolver;
    resolver.m_Objects = {&owner, &next, &notANode};
    testdata::HookSpec spec;
    spec.flags = 0x5;
    spec.activation = 7;
    spec.nextMember = 1;
    spec.nextInGroup = 1;
    spec.owner = 0;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::HookRecord(spec));

    LoggedHook hook;
    // Starts at -1 so that the 0 expected below must have been written by the load.
    int32_t i32Position = -1;
    // The fourth argument is the record kind. For kind 1 the load succeeds without consuming a
    // byte, so the same bytes can be read again as kind 0.
    ASSERT_TRUE(scenetest::LoadRecord(&hook, bytes, &resolver, 1, &i32Position));
    EXPECT_EQ(i32Position, 0) << "other kinds read nothing";
    ASSERT_TRUE(scenetest::LoadRecord(&hook, bytes, &resolver, 0, &i32Position));
    EXPECT_EQ(i32Position, 24);
    EXPECT_EQ(hook.m_ui32Flags, 0x5u);
    EXPECT_EQ(hook.m_i32ActivationId, 7);
    EXPECT_EQ(hook.m_pNextMember, &next);
    EXPECT_EQ(hook.m_pNextInGroup, &next);
    EXPECT_EQ(hook.m_pOwner, &owner);

    // The other fields of the record are still valid, so the null and zero values expected below
    // show that one bad reference keeps the whole record out.
    spec.node = 2;  // a component where the scene node belongs
    LoggedHook refused;
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&refused, testdata::RecordData(testdata::HookRecord(spec)), &resolver));
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u);
    EXPECT_EQ(refused.m_pOwner, nullptr);
    EXPECT_EQ(refused.m_pNextMember, nullptr);
    EXPECT_EQ(refused.m_i32ActivationId, 0);
    ClearLastRecordError();
}

}  // namespace

namespace {

TEST(CKHook, HighlightPaintsEveryRenderableOfTheTreeAndWhiteTakesItBack) {
    // The tree has two levels: a and b hang in one list on the parent, c on its child. Colouring
    // only the first renderable, or only the top node, would fail.
    CNode parent, child;
    CGeometry a, b, c;
    parent.m_pFirstRenderable = &a;
    a.m_pNextGeometry = &b;
    child.m_pFirstRenderable = &c;
    parent.m_pFirstChild = &child;
    LoggedHook hook;
    struct Case {
        float amount;
        CColor colour;
    };
    // The white case runs second, on renderables the first case left red, so the colour has to be
    // written back and not merely left alone.
    const Case cases[] = {{0.5f, {0xFF, 0x00, 0x00, 0xFF}}, {0.0f, {0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const Case& k : cases) {
        // Made translucent before each call, so that the opaque result below is the work of
        // SetHighlight.
        for (CGeometry* p : {&a, &b, &c}) p->SetTranslucent(true);
        hook.SetHighlight(&parent, k.amount);
        for (CGeometry* p : {&a, &b, &c}) {
            EXPECT_EQ(std::memcmp(&p->m_Colour, &k.colour, sizeof(CColor)), 0) << "amount " << k.amount;
            // Starts at the opposite of the expected answer, so it must be overwritten for the
            // check to pass.
            bool bTranslucent = true;
            uint8_t ui8Alpha = 0;
            bool bAlphaTested = false;
            int iMode = 0;
            p->GetBlendInfo(&bTranslucent, &ui8Alpha, &bAlphaTested, &iMode);
            EXPECT_FALSE(bTranslucent) << "amount " << k.amount;
        }
    }
    // The objects are locals and the renderables are destroyed before the nodes, so the links are
    // cut first and no destructor can follow one to an object that is gone.
    parent.m_pFirstChild = nullptr;
    parent.m_pFirstRenderable = nullptr;
    child.m_pFirstRenderable = nullptr;
    a.m_pNextGeometry = nullptr;
}

}  // namespace
