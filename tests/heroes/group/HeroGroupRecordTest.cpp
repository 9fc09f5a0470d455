// The hero group's level record: what it keeps, what it writes back, what it refuses, and
// the per-slot tables the heroes size themselves by.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "heroes/group/HeroGroupFixture.h"

namespace herogrouptest {

using testdata::HeroGroupRecord;
using testdata::HeroGroupSpec;
using testdata::RecordData;

// Loads hero group records built from a spec and checks the fields, the saved bytes, the refusals
// and the tables that answer by slot. A spec becomes record bytes, the resolver turns its
// references into the fixture's objects, and the group then exposes them or writes them back.
// FullSpec gives nearly every reference its own object, so a swapped field shows up. The table
// tests need no record: they set the mode directly and ask the group.
class HeroGroupRecordTest : public HeroGroupFixture {
protected:
    // A group record with every list and aid named.
    static HeroGroupSpec FullSpec(uint8_t a_ui8Mode) {
        HeroGroupSpec spec = Spec(a_ui8Mode);
        spec.group.flags = 0x11;
        spec.group.activation = 3;
        spec.spare = REF_AID + 11;
        // Lists 0, 2 and 4 get one, two and one events while 1 and 3 stay empty, so a reader that
        // loses its place between lists is noticed.
        spec.events[0] = {REF_EVENT};
        spec.events[2] = {REF_EVENT + 1, REF_EVENT + 2};
        spec.events[4] = {REF_EVENT + 3};
        spec.grabEvents = {REF_EVENT + 4, REF_EVENT + 5};
        // The aids are numbered in sequence, so the later checks can tell from an index which
        // field an object came through.
        spec.cursorData = REF_AID;
        spec.shotLauncher = REF_AID + 1;
        spec.twisterComponent = REF_AID + 2;
        spec.passManager = REF_AID + 3;
        spec.bonuses[0] = REF_AID + 4;
        spec.bonuses[2] = REF_AID + 5;
        for (int i = 0; i < 4; ++i) spec.iconData[i] = REF_AID + 6 + i;
        spec.twisterIcon = REF_AID + 10;
        spec.secondTargetAngle = 75;
        // The highest count accepted; 33 is among the refused records below.
        spec.spotsPerLeader = 32;
        return spec;
    }
};

// Comparing whole records covers fields that no other test looks at, along with their order and
// the empty lists.
TEST_F(HeroGroupRecordTest, LoadThenSaveGivesTheSameBytes) {
    struct Case {
        const char* name;
        HeroGroupSpec spec;
    };
    HeroGroupSpec bare;  // no references, no events, no spots
    // Zero spots and empty lists check that nothing is written in place of absent data.
    bare.spotsPerLeader = 0;
    const Case cases[] = {{"story, every reference", FullSpec(0)},
                          {"contest, every reference", FullSpec(1)},
                          {"no references, empty lists", bare}};
    for (const Case& c : cases) {
        CKGrpY6Hero group;
        ASSERT_TRUE(scenetest::LoadRecord(&group, RecordData(HeroGroupRecord(c.spec)), &m_Resolver))
            << c.name << ": " << LastRecordError();
        // The writer gets the resolver's object table, so that pointers can be turned back into
        // the references they were loaded from.
        scenetest::TableWriter writer(m_Resolver.m_Objects);
        EXPECT_EQ(scenetest::SavedRecord(&group, &writer), RecordData(HeroGroupRecord(c.spec))) << c.name;
        group.Release();
    }
}

// Reads the loaded members one by one, then the runtime arrays, whose sizes follow from the
// record.
TEST_F(HeroGroupRecordTest, LoadKeepsTheSlotsListsAndTuning) {
    HeroGroupSpec spec = FullSpec(0);
    spec.switchDelay = 0.3f;
    spec.blendRadius = 5.5f;
    spec.iconSpacing = 48.0f;
    Build(spec, {});
    EXPECT_EQ(m_Group.m_ui8HeroCount, 3);
    EXPECT_EQ(m_Group.GetHero(2), Hero(2));
    EXPECT_EQ(m_Group.GetHero(3), nullptr) << "past the story's three slots";
    EXPECT_EQ(m_Group.GetHeroCamera(1), &m_aCameras[1]);
    EXPECT_EQ(m_Group.m_ppOtherLeaderObjects[2], &m_aOthers[2]);
    EXPECT_EQ(m_Group.m_ppLeaderObjects[0], &m_aLeaderObjects[0]);
    EXPECT_EQ(m_Group.m_pPromptObject, &m_Prompt);
    EXPECT_EQ(m_Group.m_pTwisterIconData, &m_aAids[10]);
    EXPECT_EQ(m_Group.GetTwisterComponent(), &m_Twister);
    EXPECT_EQ(m_Group.m_MotionEvents2.m_ui32Count, 2u);
    // List 2 was given events 1 and 2, so its second entry is event 2.
    EXPECT_EQ(m_Group.m_MotionEvents2.m_ppEntries[1], &m_aEvents[2]);
    EXPECT_EQ(m_Group.m_GrabEvents.m_ui32Count, 2u);
    EXPECT_EQ(m_Group.m_MotionEvents1.m_ppEntries, nullptr) << "an empty list has no entries";
    EXPECT_FLOAT_EQ(m_Group.m_fSwitchDelay, 0.3f) << "the reset copies the loaded delay";
    EXPECT_FLOAT_EQ(m_Group.m_fCameraBlendRadius, 5.5f);
    EXPECT_FLOAT_EQ(m_Group.m_fIconSpacing, 48.0f);
    EXPECT_EQ(m_Group.m_ui16SecondTargetAngle, 75);
    // Loading alone picks no leader; the index stays at the none value.
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, CKGrpY6HeroBase::kNone);
    EXPECT_EQ(m_Group.m_ui32Priority, CKGrpY6HeroBase::kEntityPriority);
    // The runtime arrays follow the slots and the two players' rings.
    ASSERT_NE(m_Group.m_ppAllHeroes, nullptr);
    EXPECT_EQ(m_Group.GetHeroes()[2], static_cast<CKHeroInterface*>(Hero(2)));
    // The hero list has one entry more than the three slots, and a null closes it.
    EXPECT_EQ(m_Group.GetHeroes()[3], nullptr);
    ASSERT_NE(m_Group.m_pCandidateSpots, nullptr);
    EXPECT_EQ(m_Group.m_pui8AssignedSpots[2], CKGrpY6HeroBase::kNone);
}

// A count of zero leaves these pointers null instead of allocating empty arrays, so code using the
// spots must be ready for null.
TEST_F(HeroGroupRecordTest, NoSpotsGiveNoSpotArrays) {
    HeroGroupSpec spec = Spec();
    spec.spotsPerLeader = 0;
    BuildStory(0, spec);
    EXPECT_EQ(m_Group.m_pCandidateSpots, nullptr);
    EXPECT_EQ(m_Group.m_pSpotGrounds, nullptr);
    EXPECT_NE(m_Group.m_pSpareSpots, nullptr) << "one spare spot per slot all the same";
}

// Each case spoils one thing in a valid spec. The load must fail with a message naming that fault,
// and leave the group with none of the record's contents.
TEST_F(HeroGroupRecordTest, BadRecordsAreRefusedAndLeaveTheGroupAsItWas) {
    struct Case {
        const char* name;
        HeroGroupSpec spec;
        const char* what;  // part of the refusal's text
    };
    std::vector<Case> cases;
    // The change is an auto parameter because each lambda has its own type; it edits a fresh valid
    // spec, so faults never add up.
    auto add = [&](const char* a_szName, auto a_fnChange, const char* a_szWhat) {
        HeroGroupSpec spec = Spec();
        a_fnChange(spec);
        cases.push_back({a_szName, spec, a_szWhat});
    };
    add("mode 2", [](HeroGroupSpec& s) { s.mode = 2; }, "mode");
    // The slot count is tied to the mode, 3 for the story and 12 for the contest, so a count valid
    // in one is refused in the other.
    add("story with 12 heroes", [](HeroGroupSpec& s) { s.heroCount = 12; }, "slot count");
    add("story with 2 heroes", [](HeroGroupSpec& s) { s.heroCount = 2; }, "slot count");
    add("contest with 3 heroes", [](HeroGroupSpec& s) { s.mode = 1, s.heroCount = 3; }, "slot count");
    // The reference does resolve, but to an object of the wrong class, so finding an object is not
    // enough.
    add("a camera where a hero belongs", [](HeroGroupSpec& s) { s.heroes[1] = REF_CAMERA; }, "not a hero");
    // 0x40000000 times 4 is 2 to the power 32, which wraps to 0 in 32 bits. A size check on such a
    // product would let this count through, so the count itself has to be held against the
    // record's length.
    add("an event list longer than the record",
        [](HeroGroupSpec& s) { s.eventCounts[3] = 0x40000000; }, "event list");
    add("a grab list longer than the record", [](HeroGroupSpec& s) { s.grabEventCount = 1000; }, "event list");
    add("33 spots per leader", [](HeroGroupSpec& s) { s.spotsPerLeader = 33; }, "spots per leader");
    add("a tuning value that is not a number",
        [](HeroGroupSpec& s) { s.blendRadius = std::numeric_limits<float>::quiet_NaN(); }, "finite");
    add("the record ends after the base", [](HeroGroupSpec& s) { s.baseOnly = true; }, "short read");
    // This aid exists but is a plain one, whereas the reference used in FullSpec leads to a real
    // twister.
    add("a twister that is none", [](HeroGroupSpec& s) { s.twisterComponent = REF_AID + 1; }, "twister");

    for (const Case& c : cases) {
        CKGrpY6Hero group;
        // A recognisable value set before loading, so the check below can tell restored flags from
        // cleared ones.
        group.m_ui32Flags = 0x44;
        // Emptied for each case, or text from the previous refusal could satisfy the search.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&group, RecordData(HeroGroupRecord(c.spec)), &m_Resolver)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find(c.what), std::string::npos)
            << c.name << ": " << LastRecordError();
        // Several faults come late in the record, after slots have been read, so these checks also
        // cover undoing a partial load.
        EXPECT_EQ(group.m_ppHeroes, nullptr) << c.name;
        EXPECT_EQ(group.m_ui8HeroCount, 0) << c.name;
        EXPECT_EQ(group.m_pPromptObject, nullptr) << c.name;
        EXPECT_EQ(group.m_ui32Flags, 0x44u) << c.name << ": the group record is put back";
    }
    ClearLastRecordError();
}

// The null archive shows that the kind is tested first: another kind returns 1 without touching
// the pointer.
TEST_F(HeroGroupRecordTest, OtherKindsReadNothing) {
    CKGrpY6Hero group;
    EXPECT_EQ(group.Load(nullptr, 1), 1);
    EXPECT_EQ(group.Save(nullptr, 4), 1);
}

TEST_F(HeroGroupRecordTest, KindTestAnswersTheGroupFamily) {
    // The group answers to its own identifier and to those of its bases. 2052 is 32 * 64 + 4,
    // which matches the class index and category checked below.
    for (uint32_t id : {4u, 12u, 382u, 766u, 1022u, 2052u, 5444u}) EXPECT_TRUE(m_Group.IsKindOf(id)) << id;
    EXPECT_FALSE(m_Group.IsKindOf(CKHkY6Hero::kClassId));
    EXPECT_EQ(m_Group.GetCategory(), 4u);
    EXPECT_EQ(m_Group.GetClassIndex(), 32u);
    // Made through the class registry, so it is also given back through it rather than deleted.
    CKBaseObject* pMade = CreateObjectById(CKGrpY6Hero::kClassId);
    ASSERT_NE(pMade, nullptr) << "the class is registered";
    EXPECT_TRUE(pMade->IsKindOf(CKGrpY6HeroBase::kClassId));
    DestroyRegisteredObject(pMade);
}

// Each referenced object records the codes it receives. A list holding exactly one 0 shows that it
// was told once, neither skipped nor told twice.
TEST_F(HeroGroupRecordTest, NotifyReachesEveryReferencedObjectButThePassManager) {
    HeroGroupSpec spec = FullSpec(0);
    Build(spec, {});
    m_Group.Notify(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_aCameras[i].m_Codes, std::vector<int>{0}) << i;
        EXPECT_EQ(m_aOthers[i].m_Codes, std::vector<int>{0}) << i;
        EXPECT_EQ(m_aLeaderObjects[i].m_Codes, std::vector<int>{0}) << i;
    }
    // Aid 2 is missing because that reference leads to the twister object, checked next; 3 and 11
    // must hear nothing.
    for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(m_aAids[i].m_Codes, std::vector<int>{0}) << "aid " << i;
    EXPECT_EQ(m_Twister.m_Codes, std::vector<int>{0});
    EXPECT_TRUE(m_aAids[3].m_Codes.empty()) << "the pass manager is told by its own group";
    EXPECT_TRUE(m_aAids[11].m_Codes.empty()) << "the spare reference is only kept";
    // Drops the code from the first pass, so an empty list afterwards speaks for code 5 alone.
    for (int i = 0; i < 3; ++i) m_aCameras[i].m_Codes.clear();
    m_Group.Notify(5);
    EXPECT_TRUE(m_aCameras[0].m_Codes.empty()) << "the saving passes stop at the group";
}

// The per-slot tables, by slot: story heroes 0, 1, 2 and contest slots 0, 5, 9.
TEST_F(HeroGroupRecordTest, TablesAnswerBySlotKind) {
    struct Row {
        const char* name;
        // A pointer to member function lets one loop run through all the tables, since they share
        // the same signature.
        uint8_t (CKGrpY6Hero::*table)(uint8_t);
        uint8_t story[3];
        uint8_t contest[3];
    };
    const Row rows[] = {
        {"attach nodes", &CKGrpY6Hero::GetAttachNodeCount, {20, 19, 6}, {20, 19, 19}},
        {"object list B", &CKGrpY6Hero::GetObjectListBCount, {13, 13, 3}, {13, 13, 11}},
        {"collision bodies", &CKGrpY6Hero::GetCollisionBodyCount, {8, 7, 3}, {8, 7, 7}},
        {"object list D", &CKGrpY6Hero::GetObjectListDCount, {2, 2, 0}, {2, 0, 0}},
        {"object list E", &CKGrpY6Hero::GetObjectListECount, {5, 5, 2}, {5, 5, 5}},
        {"speed classes", &CKGrpY6Hero::GetSpeedClassCount, {6, 6, 4}, {6, 6, 6}},
        {"locomotion classes", &CKGrpY6Hero::GetLocomotionClassCount, {4, 4, 4}, {4, 4, 4}},
        {"jump chain", &CKGrpY6Hero::GetJumpChainLength, {2, 2, 2}, {2, 2, 2}},
        {"animation channels", &CKGrpY6Hero::GetAnimChannelCount, {2, 3, 1}, {2, 3, 3}},
        {"overlay channel", &CKGrpY6Hero::GetOverlayChannel, {1, 1, 255}, {1, 1, 1}},
    };
    // Matches the three contest columns: the first slot, one in the middle and one near the end.
    const uint8_t contestSlots[3] = {0, 5, 9};
    for (const Row& row : rows)
        for (int i = 0; i < 3; ++i) {
            // The mode is switched for each lookup because the same slot can answer differently:
            // slot 2 has 6 attach nodes in the story, but contest slots 5 and 9 have 19.
            m_Group.m_ui8Mode = 0;
            EXPECT_EQ((m_Group.*row.table)(static_cast<uint8_t>(i)), row.story[i]) << row.name << " story " << i;
            m_Group.m_ui8Mode = 1;
            EXPECT_EQ((m_Group.*row.table)(contestSlots[i]), row.contest[i])
                << row.name << " contest " << int(contestSlots[i]);
        }
    m_Group.m_ui8Mode = 1;
    // Slot 1 is not among the contest columns above, so the border between slots 1 and 2 is
    // checked here.
    EXPECT_EQ(m_Group.GetObjectListDCount(1), 2) << "contest slots 0 and 1 have list D";
    EXPECT_EQ(m_Group.GetObjectListDCount(2), 0);
    EXPECT_EQ(m_Group.GetHeroSlotCount(), 12);
    m_Group.m_ui8Mode = 0;
    EXPECT_EQ(m_Group.GetHeroSlotCount(), 3);
}

// Heroes 0 and 1 share one layout and hero 2 has a smaller one. The role and cue tables mark a
// missing entry with 255, the shadow casters with -1.
TEST_F(HeroGroupRecordTest, RoleCueAndShadowTables) {
    const uint8_t heroRoles[6] = {0, 1, 6, 7, 2, 3}, thirdRoles[6] = {0, 1, 2, 3, 255, 255};
    for (uint8_t r = 0; r < 6; ++r) {
        EXPECT_EQ(m_Group.GetHotSpotRole(0, r), heroRoles[r]) << int(r);
        EXPECT_EQ(m_Group.GetHotSpotRole(1, r), heroRoles[r]) << int(r);
        EXPECT_EQ(m_Group.GetHotSpotRole(2, r), thirdRoles[r]) << int(r);
        EXPECT_EQ(m_Group.GetHotSpotIndex(2, r), thirdRoles[r]) << int(r);
    }
    // An index past the last role gives the same 255 as an absent one, so a caller needs just one
    // test.
    EXPECT_EQ(m_Group.GetHotSpotRole(0, 6), 255);
    const uint8_t heroCues[3] = {0, 3, 4}, thirdCues[3] = {0, 255, 255};
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(m_Group.GetObjectListBIndex(1, c), heroCues[c]);
        EXPECT_EQ(m_Group.GetObjectListBIndex(2, c), thirdCues[c]);
    }
    for (uint8_t i = 0; i < 5; ++i) {
        // Five casters in a row for hero 0, from 8 to 12; hero 2 has a single one, at index 0.
        EXPECT_EQ(m_Group.GetShadowCasterIndex(0, i), 8 + i);
        EXPECT_EQ(m_Group.GetShadowCasterIndex(2, i), i == 0 ? 0 : -1);
    }
    // Contest slot 10 must now answer like heroes 0 and 1, for example 8 + 4 = 12 for its last
    // caster, and not like story hero 2.
    m_Group.m_ui8Mode = 1;
    EXPECT_EQ(m_Group.GetHotSpotRole(10, 2), 6) << "contest slots are built like heroes 0 and 1";
    EXPECT_EQ(m_Group.GetObjectListBIndex(10, 2), 4);
    EXPECT_EQ(m_Group.GetShadowCasterIndex(10, 4), 12);
}

// These answers take no hero slot, so one set of values serves the whole group.
TEST_F(HeroGroupRecordTest, SharedTables) {
    const uint8_t actions[12] = {12, 13, 10, 11, 2, 3, 5, 4, 8, 0, 0, 0};
    for (uint8_t i = 0; i < 12; ++i) EXPECT_EQ(m_Group.GetActionIndex(i), actions[i]) << int(i);
    // Entries 4 and 5 are 255 in the middle of the table, so a 255 does not mean that the end has
    // been reached.
    const uint8_t cues[16] = {0, 4, 2, 7, 255, 255, 6, 19, 20, 21, 22, 8, 14, 12, 17, 18};
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(m_Group.GetSoundCueIndex(i), cues[i]) << int(i);
    EXPECT_EQ(m_Group.GetSoundCueIndex(16), 255);
    // ASSERT stops the test here, because the next lines index the returned pointer.
    ASSERT_NE(m_Group.GetSurfaceCuePair(0), nullptr);
    EXPECT_EQ(m_Group.GetSurfaceCuePair(0)[0], 1);
    EXPECT_EQ(m_Group.GetSurfaceCuePair(0)[1], 1);
    EXPECT_EQ(m_Group.GetSurfaceCuePair(1)[0], 0);
    EXPECT_EQ(m_Group.GetSurfaceCuePair(1)[1], 1);
    // The total is the 44 digital actions plus the 2 analog ones, so the three numbers have to
    // change together.
    EXPECT_EQ(m_Group.GetPadActionCount(), 46);
    EXPECT_EQ(m_Group.GetDigitalActionCount(), 44);
    EXPECT_EQ(m_Group.GetAnalogActionCount(), 2);
    EXPECT_EQ(m_Group.GetAnalogActionCountAlt(), 2);
    EXPECT_EQ(m_Group.GetSpareValueA(), 95);
    EXPECT_EQ(m_Group.GetSpareValueB(), 36);
    EXPECT_EQ(m_Group.GetSpareValueC(), 6);
    EXPECT_EQ(m_Group.GetOverlayAnimation(), 91);
    EXPECT_EQ(m_Group.GetSweepBodyIndex(1), 0);
    EXPECT_EQ(m_Group.GetCueVariant(2), 0);
    // Pointers are compared, not contents: the group hands out the shared rule tables themselves,
    // not copies.
    EXPECT_EQ(m_Group.GetMotionRules(), GetMotionRuleTable());
    EXPECT_EQ(m_Group.GetAnimationRules(), GetAnimationRuleTable());
    EXPECT_EQ(m_Group.GetAutonomousRules(), GetAutonomousRuleTable());
    EXPECT_EQ(m_Group.GetHeldRules(), GetHeldRuleTable());
    // A pointer carries no length, so each table's row count comes from its own call and has to
    // agree with that table.
    EXPECT_EQ(m_Group.GetMotionRuleCount(), 9);
    EXPECT_EQ(m_Group.GetAnimationRuleCount(), 26);
    EXPECT_EQ(m_Group.GetAutonomousRuleCount(), 7);
    EXPECT_EQ(m_Group.GetHeldRuleCount(), 17);
}

}  // namespace herogrouptest
