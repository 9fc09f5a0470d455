// A visual set of the enemies: its counted reference lists as the sector stores them,
// the accessors the hook takes its parts, animation players, nodes and sounds through,
// empty sets, and the records it refuses without changing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "enemies/components/CKEnemyCpnt.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKBlenderController.h"
#include "writers/enemies/EnemyCpntRecords.h"

namespace visualsettest {

using testdata::ByteWriter;
using testdata::RecordData;
using Set = CKEnemySectorCpnt;

// References: 0 an animation set of three channels, 1 to 5 the blenders of part 0's
// chain (head, middle, players 0, 1 and 2), 6 and up plain objects.
class VisualSetTest : public testing::Test {
protected:
    VisualSetTest() {
        // The row count is what GetAnimationPlayerCount answers for part 0, so it has to match the
        // three players hung on the chain below; the chain walk also starts from this number.
        m_AnimSet.m_ui32Rows = 3;
        m_AnimSet.m_ui32Columns = 20;
        // head = (middle, player 2), middle = (player 0, player 1)
        m_Chain[0].m_pSourceA = &m_Chain[1];
        m_Chain[0].m_pSourceB = &m_Chain[4];
        m_Chain[1].m_pSourceA = &m_Chain[2];
        m_Chain[1].m_pSourceB = &m_Chain[3];
        // The order of filling fixes the reference numbers used throughout: the animation set
        // takes 0, the five blenders 1 to 5 and the nine plain objects 6 to 14. Inserting an entry
        // earlier would shift the later references in HandMade and Spec.
        m_Resolver.m_Objects = {&m_AnimSet};
        for (CKBlenderController& blender : m_Chain) m_Resolver.m_Objects.push_back(&blender);
        for (CKEnemyCpnt& object : m_Objects) m_Resolver.m_Objects.push_back(&object);
    }
    // Takes a reference number, not an index into m_Objects: Object(6) is m_Objects[0]. The index
    // is unchecked, so it must stay within 0 to 14.
    CKObject* Object(int a_iRef) { return m_Resolver.m_Objects[static_cast<size_t>(a_iRef)]; }

    // Two parts (the second with a set of another kind and no chain), three extra nodes,
    // one anchor, no followers, a sound list and one pair.
    static std::vector<uint8_t> HandMade() {
        ByteWriter out;
        // One count byte serves three lists stored one after another: parts 6 and 7, then their
        // animation sets 0 and 6, then their chain heads 1 and -1. The -1 names no object.
        out.U8(2).Ref(6).Ref(7).Ref(0).Ref(6).Ref(1).Ref(-1);
        out.U8(3).Ref(8).Ref(9).Ref(10);
        out.U8(1).Ref(11);
        // An empty list still stores its count byte, but no references follow it.
        out.U8(0);
        out.Ref(12);
        // The pair count is also shared: one reference for the first list, then one for the
        // second.
        out.U8(1).Ref(13).Ref(14);
        return out.bytes;
    }
    // The same record as HandMade, described for the shared writer; the first test holds the two
    // byte for byte equal. The refusal cases start from a fresh copy and spoil one thing each, so
    // a change here must be made in HandMade too.
    static testdata::EnemySectorCpntSpec Spec() {
        testdata::EnemySectorCpntSpec spec;
        spec.parts = {6, 7};
        spec.animSets = {0, 6};
        spec.animChains = {1, -1};
        spec.extraNodes = {8, 9, 10};
        spec.anchorNodes = {11};
        spec.soundList = 12;
        spec.pairedA = {13};
        spec.pairedB = {14};
        return spec;
    }

    CAnimationDictionary m_AnimSet;
    CKBlenderController m_Chain[5];
    CKEnemyCpnt m_Objects[9];
    scenetest::TableResolver m_Resolver;
};

TEST_F(VisualSetTest, ReadsEachListWithItsCountAndAnswersEntriesByIndex) {
    const std::vector<uint8_t> bytes = HandMade();
    // Five count bytes and thirteen references of four bytes: 5 + 52 = 57.
    ASSERT_EQ(bytes.size(), 57u);
    EXPECT_EQ(RecordData(testdata::EnemySectorCpntRecord(Spec())), bytes) << "the shared writer writes the same bytes";
    Set set;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&set, bytes, &m_Resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 57);
    EXPECT_EQ(set.GetCount(Set::LIST_PARTS), 2u);
    EXPECT_EQ(set.GetCount(Set::LIST_ANIM_SETS), 2u);
    EXPECT_EQ(set.GetCount(Set::LIST_ANIM_CHAINS), 2u);
    EXPECT_EQ(set.GetCount(Set::LIST_EXTRA_NODES), 3u);
    EXPECT_EQ(set.GetCount(Set::LIST_ANCHOR_NODES), 1u);
    EXPECT_EQ(set.GetCount(Set::LIST_FOLLOWERS), 0u);
    EXPECT_EQ(set.GetCount(Set::LIST_PARALLEL_A), 1u);
    EXPECT_EQ(set.GetCount(Set::LIST_PARALLEL_B), 1u);
    EXPECT_EQ(set.GetPart(0), Object(6));
    EXPECT_EQ(set.GetPart(1), Object(7));
    // An index equal to the count is the first one past the end and must answer null.
    EXPECT_EQ(set.GetPart(2), nullptr);
    EXPECT_EQ(set.GetAnimationSet(0), &m_AnimSet);
    EXPECT_EQ(set.GetExtraNode(0), Object(8));
    EXPECT_EQ(set.GetExtraNode(2), Object(10));
    EXPECT_EQ(set.GetExtraNode(3), nullptr);
    EXPECT_EQ(set.GetAnchorNode(0), Object(11));
    EXPECT_EQ(set.GetAnchorNode(1), nullptr);
    EXPECT_EQ(set.GetFollower(0), nullptr);
    EXPECT_EQ(set.GetSoundList(), Object(12));
    EXPECT_EQ(set.GetEntry(Set::LIST_PARALLEL_A, 0), Object(13));
    EXPECT_EQ(set.GetEntry(Set::LIST_PARALLEL_B, 0), Object(14));
    EXPECT_EQ(set.m_appLists[Set::LIST_FOLLOWERS], nullptr) << "an empty list is not allocated";

    // Other kinds read nothing; Release frees the lists but not the sound list's object.
    Set other;
    // Loading as kind 2 still succeeds but consumes no bytes, so success alone does not mean that
    // the lists were filled.
    ASSERT_TRUE(scenetest::LoadRecord(&other, bytes, &m_Resolver, 2, &i32Read));
    EXPECT_EQ(i32Read, 0);
    EXPECT_EQ(other.GetPart(0), nullptr);
    set.Release();
    for (uint32_t i = 0; i < Set::LIST_COUNT; ++i) {
        EXPECT_EQ(set.m_appLists[i], nullptr) << i;
        EXPECT_EQ(set.GetCount(static_cast<Set::EList>(i)), 0u) << i;
    }
    EXPECT_EQ(set.GetPart(0), nullptr);
}

TEST_F(VisualSetTest, AnAnimationObjectIsFoundAlongTheChainOfItsPart) {
    Set set;
    ASSERT_TRUE(scenetest::LoadRecord(&set, HandMade(), &m_Resolver));
    EXPECT_EQ(set.GetAnimationPlayerCount(0), 3u) << "one player per channel row of the set";
    // Player j: n - j - 1 first links from the head, then the second link unless j is 0.
    EXPECT_EQ(set.GetAnimationObject(0, 2), &m_Chain[4]);
    // With three players, player 1 takes 3 - 1 - 1 = 1 first link to the middle blender, then its
    // second link to m_Chain[3].
    EXPECT_EQ(set.GetAnimationObject(0, 1), &m_Chain[3]);
    // Player 0 takes two first links, head to middle to m_Chain[2], and stops there without a
    // second link.
    EXPECT_EQ(set.GetAnimationObject(0, 0), &m_Chain[2]);
    EXPECT_EQ(set.GetAnimationObject(0, 3), nullptr) << "past the players";
    // Part 1 names reference 6 as its set, which is a CKEnemyCpnt and not an animation dictionary.
    EXPECT_EQ(set.GetAnimationPlayerCount(1), 0u) << "a set of another kind holds no players";
    EXPECT_EQ(set.GetAnimationObject(1, 0), nullptr);
    EXPECT_EQ(set.GetAnimationObject(2, 0), nullptr) << "past the parts";
    // A chain that ends early answers null rather than reading through nothing.
    m_Chain[1].m_pSourceA = nullptr;
    EXPECT_EQ(set.GetAnimationObject(0, 0), nullptr);
    // Player 1 leaves the middle blender by its second link, so the cleared first link does not
    // affect it.
    EXPECT_EQ(set.GetAnimationObject(0, 1), &m_Chain[3]);
    // Player 0 would now need 5 - 0 - 1 = 4 first links, more than the chain can give.
    m_AnimSet.m_ui32Rows = 5;
    EXPECT_EQ(set.GetAnimationObject(0, 0), nullptr) << "more players than the chain holds";
}

TEST_F(VisualSetTest, CountsOfZeroLoadEmptyListsAndClearAnOldSet) {
    ByteWriter out;
    // Four zero counts, a sound list reference of -1 and a zero pair count make 4 + 4 + 1 = 9
    // bytes.
    out.U8(0).U8(0).U8(0).U8(0).Ref(-1).U8(0);
    EXPECT_EQ(RecordData(testdata::EnemySectorCpntRecord({})), out.bytes);
    Set set;
    // The set is filled first so that the second load has old lists and an old sound list to
    // clear.
    ASSERT_TRUE(scenetest::LoadRecord(&set, HandMade(), &m_Resolver));
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&set, out.bytes, &m_Resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 9);
    for (uint32_t i = 0; i < Set::LIST_COUNT; ++i) {
        EXPECT_EQ(set.GetCount(static_cast<Set::EList>(i)), 0u) << i;
        EXPECT_EQ(set.m_appLists[i], nullptr) << i;
    }
    EXPECT_EQ(set.GetPart(0), nullptr);
    EXPECT_EQ(set.GetAnchorNode(0), nullptr);
    EXPECT_EQ(set.GetSoundList(), nullptr);
    EXPECT_EQ(set.GetAnimationObject(0, 0), nullptr);
}

TEST_F(VisualSetTest, WithoutAResolverTheStoredWordsNameNothing) {
    Set set;
    ASSERT_TRUE(scenetest::LoadRecord(&set, HandMade(), nullptr));
    // Counts come from the record, not from what was resolved, so an entry below the count can
    // still be null.
    EXPECT_EQ(set.GetCount(Set::LIST_EXTRA_NODES), 3u);
    EXPECT_EQ(set.GetExtraNode(0), nullptr);
    EXPECT_EQ(set.GetPart(1), nullptr);
    EXPECT_EQ(set.GetSoundList(), nullptr);
}

TEST_F(VisualSetTest, BadRecordsAreRefusedNamingTheRecordAndLeaveTheSetAsItWas) {
    Set set;
    ASSERT_TRUE(scenetest::LoadRecord(&set, HandMade(), &m_Resolver));
    // Kept to compare addresses later: a refused load must leave the very same array in place, not
    // a rebuilt one with equal contents.
    CKObject** ppParts = set.m_appLists[Set::LIST_PARTS];

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // A fragment expected within the error text; name only labels a failing case.
        const char* refusal;
    };
    std::vector<Case> cases;
    testdata::EnemySectorCpntSpec spec = Spec();
    spec.partCount = 200;
    cases.push_back({"part count past the stream", RecordData(testdata::EnemySectorCpntRecord(spec)), "200 parts"});
    spec = Spec();
    // Nine anchors need 36 bytes, but only 18 follow the anchor count.
    spec.anchorCount = 9;
    cases.push_back({"anchor count past the stream", RecordData(testdata::EnemySectorCpntRecord(spec)),
                     "anchor nodes do not fit"});
    spec = Spec();
    spec.pairedB.clear();
    cases.push_back({"second pair list missing", RecordData(testdata::EnemySectorCpntRecord(spec)),
                     "second paired entries"});
    spec = Spec();
    // The table ends at 14, so 400 cannot be resolved. The record has its full length, and unlike
    // -1 this reference is an error.
    spec.extraNodes[1] = 400;
    cases.push_back({"reference that names nothing", RecordData(testdata::EnemySectorCpntRecord(spec)),
                     "bad references among the extra nodes"});
    spec = Spec();
    // Leaves 51 bytes, of which two follow the pair count, too few for even one reference.
    spec.missingBytes = 6;
    cases.push_back({"cut in the pairs", RecordData(testdata::EnemySectorCpntRecord(spec)), "do not fit"});
    std::vector<uint8_t> cut = HandMade();
    // 25 + 13 + 5 + 1 = 44 bytes end right after the follower count, so the sound list reference
    // is the first thing missing.
    cut.resize(44);
    cases.push_back({"cut at the sound list", cut, "sound list"});
    cases.push_back({"empty", {}, "before the count of its parts"});

    for (const Case& c : cases) {
        // Cleared per case so that a message left by the previous refusal cannot satisfy the
        // checks below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&set, c.bytes, &m_Resolver)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("enemy visual set"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(set.m_appLists[Set::LIST_PARTS], ppParts) << c.name;
        EXPECT_EQ(set.GetCount(Set::LIST_EXTRA_NODES), 3u) << c.name;
        EXPECT_EQ(set.GetExtraNode(1), Object(9)) << c.name;
        EXPECT_EQ(set.GetSoundList(), Object(12)) << c.name;
    }
}

}  // namespace visualsettest
