// The hero's level record: what the writer makes loads and saves back byte for byte,
// other load kinds read nothing of the hero, arrays the group sizes at 0 stay null, and
// broken records are refused with the hero left as it was.
#include <functional>
#include <string>

#include "collision/volumes/CKBoundingSphere.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "HeroFixture.h"

namespace herotest::record {

using testdata::HeroSpec;

// Supplies the objects that a hero record can refer to, one for each kind the loader tells apart,
// and the helpers that turn a HeroSpec into bytes and load them.
class HeroRecordTest : public HeroFixture {
protected:
    enum : int32_t { REF_HOT_SPOT = 40, REF_BODY, REF_DICTIONARY, REF_THING, REF_SHADOW_NODE, REF_FX };

    void SetUp() override {
        HeroFixture::SetUp();
        m_Resolver.m_Objects[REF_HOT_SPOT] = &m_HotSpot;
        m_Resolver.m_Objects[REF_BODY] = &m_Body;
        m_Resolver.m_Objects[REF_DICTIONARY] = &m_Dictionary;
        m_Resolver.m_Objects[REF_THING] = &m_Thing;
        m_Resolver.m_Objects[REF_SHADOW_NODE] = &m_ShadowNode;
        m_Resolver.m_Objects[REF_FX] = &m_Fx;
    }
    // Hero 0 with a reference in every kind of field.
    HeroSpec FullSpec() {
        // Starts from the plain spec and changes values mostly away from index 0 and away from
        // their defaults, so that an entry read one place too early or too late shows in the
        // comparison.
        HeroSpec spec = Spec(0);
        spec.lists[HeroSpec::HOT_SPOTS][3] = REF_HOT_SPOT;
        spec.lists[HeroSpec::LIST_B][12] = REF_THING;
        spec.lists[HeroSpec::BODIES][6] = REF_BODY;
        spec.lists[HeroSpec::LIST_D][1] = REF_THING;
        spec.lists[HeroSpec::LIST_E][0] = REF_FX;
        spec.shadowObject = REF_THING;
        spec.dictionaries[1] = REF_DICTIONARY;
        spec.animationTable = REF_THING;
        spec.objectI = REF_FX;
        spec.objectG = REF_SHADOW_NODE;
        spec.objectH = REF_THING;
        spec.objectJ = REF_FX;
        spec.mode = 0;
        spec.controller = 1;
        spec.startController = 1;
        spec.separate = 1;
        spec.frozen = 1;
        // A direction of length 1: 0.36 + 0.64 = 1.
        spec.startFacing = {0.6f, 0.0f, -0.8f};
        spec.config[23] = 1;
        spec.speedClasses[2].lean[2] = 7;
        spec.jumps[1].enabled = 0;
        spec.radii[5] = 0.75f;
        spec.identity = 3;
        spec.shadowNodes[4] = REF_SHADOW_NODE;
        spec.burstFx = REF_FX;
        spec.attackFx[5] = REF_FX;
        spec.inputIconFx = REF_FX;
        spec.heroWords[8] = 0xBEEF;
        return spec;
    }
    // Kind 0, the default, is the one that reads the hero's data. When a_pi32At is given, it
    // receives the position at which reading stopped.
    bool Load(CKHkY6Hero& a_Hero, const HeroSpec& a_Spec, int a_iKind = 0, int32_t* a_pi32At = nullptr) {
        return scenetest::LoadRecord(&a_Hero, testdata::RecordData(testdata::HeroRecord(a_Spec)), &m_Resolver, a_iKind,
                                     a_pi32At);
    }

    CSGHotSpot m_HotSpot;
    CKBoundingSphere m_Body;
    CAnimationDictionary m_Dictionary;
    CNode m_Thing, m_ShadowNode, m_Fx;
};

// Checks a sample of fields by name first and then the whole record by bytes. The byte comparison
// alone would miss two fields swapped in the same way by loading and saving.
TEST_F(HeroRecordTest, AHeroRecordLoadsAndSavesBackByteForByte) {
    const HeroSpec spec = FullSpec();
    CKHkY6Hero& hero = m_aHeroes[0];
    ASSERT_TRUE(Load(hero, spec)) << LastRecordError();
    EXPECT_EQ(hero.m_pGroup, &m_Group);
    EXPECT_EQ(hero.m_pNode, &m_aNodes[0]);
    EXPECT_EQ(hero.m_ppHotSpots[3], &m_HotSpot);
    EXPECT_EQ(hero.m_ppCollisionBodies[6], &m_Body);
    EXPECT_EQ(hero.m_ppAnimDictionaries[1], &m_Dictionary);
    EXPECT_EQ(hero.m_pObjectJ, &m_Fx);
    EXPECT_EQ(hero.m_i32Identity, 3);
    EXPECT_EQ(hero.m_StartPlacement.m_ui32Separate, 1u);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT), 1.6f);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Pair(CKHeroTuning::ACCELERATION, 1), spec.tuning[3]);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Float(CKHeroTuning::OFF_SCREEN_TIME_LIMIT), 4.0f);
    EXPECT_EQ(hero.m_Tuning.m_ui32PathClass, spec.pathClass);
    EXPECT_EQ(hero.m_pSpeedClasses[2].m_aui8Lean[2], 7);
    EXPECT_EQ(hero.m_aAttackRecords[24].m_ui16Points, 34);
    // The word written as heroWords[8] in the spec is reached as tuning word 40.
    EXPECT_EQ(hero.TuningWord(40), 0xBEEF);
    // Built from the resolver that served the load, so each object is written back under the id it
    // was read from.
    MapWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&hero, &writer), testdata::RecordData(testdata::HeroRecord(spec)));
}

// The array sizes depend on the hero's slot, so each slot has to load and save with its own
// counts.
TEST_F(HeroRecordTest, AStoryHeroOfEachSlotLoadsWithItsGroupsCounts) {
    for (uint8_t i = 0; i < kHeroes; ++i) {
        ASSERT_TRUE(Load(m_aHeroes[i], Spec(i))) << int(i) << ": " << LastRecordError();
        MapWriter writer(m_Resolver);
        EXPECT_EQ(scenetest::SavedRecord(&m_aHeroes[i], &writer), testdata::RecordData(testdata::HeroRecord(Spec(i))))
            << int(i);
    }
    // Hero 2 has no object list D.
    EXPECT_EQ(m_aHeroes[2].m_ppObjectListD, nullptr);
    EXPECT_NE(m_aHeroes[1].m_ppObjectListD, nullptr);
}

TEST_F(HeroRecordTest, OtherLoadKindsReadNothingOfTheHero) {
    CKHkY6Hero& hero = m_aHeroes[1];
    for (int iKind : {1, 2, 4}) {
        // Starts at -1, so the 0 expected below shows that the position was reported and that not
        // a single byte was read.
        int32_t i32At = -1;
        EXPECT_TRUE(Load(hero, Spec(1), iKind, &i32At)) << iKind;
        EXPECT_EQ(i32At, 0) << iKind;
        // The load succeeds, yet the hero keeps the state it was constructed with: null pointers
        // and a tuning of 0.
        EXPECT_EQ(hero.m_pGroup, nullptr);
        EXPECT_EQ(hero.m_pNode, nullptr);
        EXPECT_EQ(hero.m_ppHotSpots, nullptr);
        EXPECT_EQ(hero.m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT), 0.0f);
    }
}

TEST_F(HeroRecordTest, ArraysTheGroupSizesAtNoneStayNull) {
    // Makes slot 2 the one the group sizes at 0 for speed classes and jumps. The spec clears the
    // same two lists, because the counts in a record must agree with the group's.
    m_Group.m_ui8EmptySlot = 2;
    HeroSpec spec = Spec(2);
    spec.speedClasses.clear();
    spec.jumps.clear();
    CKHkY6Hero& hero = m_aHeroes[2];
    ASSERT_TRUE(Load(hero, spec)) << LastRecordError();
    EXPECT_EQ(hero.m_pSpeedClasses, nullptr);
    EXPECT_EQ(hero.m_pJumpChain, nullptr);
    EXPECT_EQ(hero.m_ppObjectListD, nullptr);
    // The contrast to the null arrays: a list that the group does give a size is still allocated.
    EXPECT_NE(hero.m_ppObjectListE, nullptr);
    MapWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&hero, &writer), testdata::RecordData(testdata::HeroRecord(spec)));
    // A hero without speed classes moves in class 0 and has no jump to reset.
    hero.AfterLoad(0);
    hero.PlaceFromState();
    hero.m_fSpeed = 3.0f;
    // The hero moves at speed 3 here, so an update that looked into the missing speed classes
    // would read through a null pointer.
    hero.Update(&m_Frame.At(0.1f));
    EXPECT_EQ(hero.m_ui8SpeedClass, 0);
}

// Loads a good record, then a broken one into the same hero, and compares the hero with the good
// one. The broken record also differs in harmless fields, so a loader that stored values before
// finding the fault would be caught.
TEST_F(HeroRecordTest, BrokenRecordsAreRefusedAndTheHeroStaysAsItWas) {
    struct Case {
        const char* name;
        std::function<void(HeroSpec&)> breakIt;
        // Counted from the end of the record. The cases that aim at an early section also set
        // baseOnly, which leaves out the later part, so that a small cut reaches it.
        size_t cut = 0;  // bytes taken off the end
        bool noResolver = false;
    };
    // The variant is written for mode 1 with its twelve slots, so 11 is the last valid index and
    // 12 the first refused one. Identities work alike: the good record uses 3, and 4 is refused.
    const Case cases[] = {
        {"hero index at the slot count", [](HeroSpec& s) { s.hero = 12; }},
        {"hero index far past the slots", [](HeroSpec& s) { s.hero = 200; }},
        {"followed hero past the slots", [](HeroSpec& s) { s.followed = 12; }},
        {"start placement's hero past the slots", [](HeroSpec& s) { s.startFollowed = 12; }},
        {"identity 4", [](HeroSpec& s) { s.identity = 4; }},
        {"identity 255", [](HeroSpec& s) { s.identity = 255; }},
        {"group of another kind", [](HeroSpec& s) { s.group = REF_THING; }},
        {"group that is none", [](HeroSpec& s) { s.group = testdata::kNoRef; }},
        {"no reference resolver", [](HeroSpec&) {}, 0, true},
        {"hot spots one short of the group's",
         [](HeroSpec& s) { s.lists[HeroSpec::HOT_SPOTS].pop_back(); }},
        {"collision bodies one more than the group's",
         [](HeroSpec& s) { s.lists[HeroSpec::BODIES].push_back(testdata::kNoRef); }},
        {"list count that lies about its references",
         [](HeroSpec& s) { s.listCounts[HeroSpec::LIST_E] = 4; }},
        {"animation dictionaries not the channel count",
         [](HeroSpec& s) { s.dictionaries.push_back(testdata::kNoRef); }},
        {"a hot spot that is a scene node", [](HeroSpec& s) { s.lists[HeroSpec::HOT_SPOTS][0] = REF_THING; }},
        {"a collision body that is a hot spot", [](HeroSpec& s) { s.lists[HeroSpec::BODIES][0] = REF_HOT_SPOT; }},
        {"a dictionary that is a scene node", [](HeroSpec& s) { s.dictionaries[0] = REF_THING; }},
        {"cut in the concrete hero's references", [](HeroSpec&) {}, 2},
        {"cut in the attack records", [](HeroSpec&) {}, 500},
        {"cut in the path-finding record", [](HeroSpec& s) { s.baseOnly = true; }, 10},
        {"cut in the tuning block", [](HeroSpec& s) { s.baseOnly = true; }, 100},
        {"cut in the speed classes", [](HeroSpec& s) { s.baseOnly = true; }, 595},
        {"cut in a reference array", [](HeroSpec& s) { s.baseOnly = true; }, 900},
        {"only the hook record", [](HeroSpec& s) { s.baseOnly = true; }, 971},
    };
    const HeroSpec good = FullSpec();
    // A group that has not read its slots yet takes the mode its heroes give it.
    const uint8_t ui8Slots = m_Group.m_ui8HeroCount;
    // With no slots read, the group accepts a mode from a hero. Otherwise the variant's other mode
    // would be refused by itself and would hide the fault under test.
    m_Group.m_ui8HeroCount = 0;
    // Every case changes these too: none of them may arrive.
    auto variant = [&good] {
        HeroSpec spec = good;
        spec.hook.flags = 0x20;
        spec.mode = 1;  // contest: the same counts for slot 0
        spec.controller = 0;
        spec.Tuning(34) = 9.0f;
        spec.pathTolerance = 0.75f;
        return spec;
    };
    {
        // Shows that the variant loads as long as nothing is broken in it. Without this the
        // refusals below could come from the variant's own changes.
        CKHkY6Hero unbroken;
        ASSERT_TRUE(Load(unbroken, variant())) << LastRecordError();
        EXPECT_EQ(unbroken.m_ui8Controller, 0);
        EXPECT_EQ(m_Group.m_ui8Mode, 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unbroken load has just put the group in mode 1. The good record is written for mode
        // 0, and the check at the end of the loop expects 0 again.
        m_Group.m_ui8Mode = 0;
        CKHkY6Hero hero;
        ASSERT_TRUE(Load(hero, good)) << LastRecordError();
        // The pointers themselves are compared later, so freeing the arrays and allocating equal
        // ones counts as a change too.
        const auto ppHotSpots = hero.m_ppHotSpots;
        const auto pSpeedClasses = hero.m_pSpeedClasses;
        const uint32_t ui32HookFlags = hero.m_ui32Flags;
        HeroSpec spec = variant();
        c.breakIt(spec);
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::HeroRecord(spec));
        // The sizes are unsigned, so a cut longer than the record would wrap around to a huge size
        // in the resize below.
        ASSERT_LT(c.cut, bytes.size());
        bytes.resize(bytes.size() - c.cut);
        // Cleared so that the message found afterwards belongs to this load and not to an earlier
        // one.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&hero, bytes, c.noResolver ? nullptr : &m_Resolver));
        EXPECT_STRNE(LastRecordError(), "");
        EXPECT_EQ(hero.m_ui8Controller, 1);
        EXPECT_EQ(hero.m_ui32Flags, ui32HookFlags);
        EXPECT_EQ(hero.m_pNode, &m_aNodes[0]);
        EXPECT_EQ(hero.m_ppHotSpots, ppHotSpots);
        EXPECT_EQ(hero.m_pSpeedClasses, pSpeedClasses);
        EXPECT_EQ(hero.m_i32Identity, 3);
        EXPECT_FLOAT_EQ(hero.m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT), 1.6f);
        // The variant carries 0.75 here, so 0.25 shows that the path follower still has the good
        // record's value.
        EXPECT_FLOAT_EQ(hero.m_PathFollower.m_fArrivalTolerance, 0.25f);
        // The hero is not the only thing to protect: a refused record must not have changed the
        // group's mode on the way.
        EXPECT_EQ(m_Group.m_ui8Mode, 0);
        hero.Release();
    }
    m_Group.m_ui8HeroCount = ui8Slots;
}

// The mode a hero hands over decides how many slots the group has and how large the arrays of each
// slot are, so a hero loaded later is checked against the new mode.
TEST_F(HeroRecordTest, TheHeroGivesItsGroupTheModeItWasWrittenWith) {
    // A group that has not read its slots yet.
    const uint8_t ui8Slots = m_Group.m_ui8HeroCount;
    m_Group.m_ui8HeroCount = 0;
    HeroSpec spec = Spec(0);
    spec.mode = 1;  // contest: twelve slots, hero 0's counts alike
    ASSERT_TRUE(Load(m_aHeroes[0], spec)) << LastRecordError();
    EXPECT_EQ(m_Group.m_ui8Mode, 1);
    EXPECT_EQ(m_Group.GetHeroSlotCount(), 12);
    // Slot 11 exists only with twelve slots; in the story mode's three it would be refused.
    spec.hero = 11;
    // The list sizes the group prescribes for slot 11 in this mode. They differ from hero 0's, so
    // the load succeeds only if the counts are looked up by slot.
    spec.lists[HeroSpec::HOT_SPOTS].assign(19, testdata::kNoRef);
    spec.lists[HeroSpec::LIST_B].assign(11, testdata::kNoRef);
    spec.lists[HeroSpec::BODIES].assign(7, testdata::kNoRef);
    spec.lists[HeroSpec::LIST_D].clear();
    spec.dictionaries.assign(3, testdata::kNoRef);
    spec.radii.assign(7, 0.3f);
    EXPECT_TRUE(Load(m_aHeroes[1], spec)) << LastRecordError();
    EXPECT_EQ(m_aHeroes[1].m_ui8HeroIndex, 11);
    // The group belongs to the fixture, so its mode and slot count are put back before the fixture
    // is torn down.
    m_Group.m_ui8Mode = 0;
    m_Group.m_ui8HeroCount = ui8Slots;
}

// The reverse of the test above: once the group has read its slots its mode is fixed, and a hero
// written for another mode is refused.
TEST_F(HeroRecordTest, AGroupThatHoldsItsSlotsKeepsItsMode) {
    // The group read its three story slots: a hero of the contest would give it twelve.
    ASSERT_EQ(m_Group.m_ui8HeroCount, 3);
    m_Group.m_ui8Mode = 0;
    HeroSpec spec = Spec(0);
    spec.mode = 1;
    CKHkY6Hero hero;
    ClearLastRecordError();
    EXPECT_FALSE(Load(hero, spec));
    EXPECT_STRNE(LastRecordError(), "");
    EXPECT_EQ(m_Group.m_ui8Mode, 0);
    EXPECT_EQ(m_Group.GetHeroSlotCount(), 3);
    // The same hero then loads with the matching mode, so the refusal left it usable and the mode
    // was the only obstacle.
    spec.mode = 0;
    EXPECT_TRUE(Load(hero, spec)) << LastRecordError();
    hero.Release();
}

}  // namespace herotest::record
