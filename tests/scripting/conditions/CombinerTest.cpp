// Combiners: every mode over its children, in the reverse of the stream's order and
// stopping as soon as the answer is known; the passes they hand on; the record, and the
// records that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/ScriptRig.h"

namespace combinertest {

using scripttest::ScriptedCondition;
using scripttest::ScriptRig;

// REF_A, REF_B and REF_C must stay consecutive, because the mode test computes a child's reference
// as REF_A + i.
constexpr int32_t REF_A = 1, REF_B = 2, REF_C = 3, REF_COMBINER = 10, REF_OTHER = 11, REF_TARGET = 20;

// The size of results sets the number of children. The evaluated list shows where the combiner
// stopped: a child missing from it was never asked.
struct ModeCase {
    const char* name;
    uint32_t mode;
    std::vector<bool> results;  // of A, B, C in stream order
    bool expected;
    std::vector<std::string> evaluated;  // in evaluation order
};

// GoogleTest finds this overload by its name and prints the case's name on a failure, instead of
// the raw bytes of the struct.
void PrintTo(const ModeCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class CombinerModes : public testing::TestWithParam<ModeCase> {};

TEST_P(CombinerModes, ChildrenAreEvaluatedLastToFirstUntilTheAnswerIsKnown) {
    const ModeCase& c = GetParam();
    ScriptRig rig;
    std::vector<std::string> log;
    std::vector<int32_t> refs;
    // There are three names, so a case may have at most three results.
    const char* names[] = {"A", "B", "C"};
    for (size_t i = 0; i < c.results.size(); ++i) {
        auto* pChild = rig.Add<ScriptedCondition>(REF_A + static_cast<int32_t>(i));
        pChild->m_szName = names[i];
        // All children write to one log, which is what makes the order between them visible.
        pChild->m_pLog = &log;
        pChild->m_bResult = c.results[i];
        refs.push_back(REF_A + static_cast<int32_t>(i));
    }
    // The children are added before this point because the record names them by reference and
    // loading it has to find them.
    auto* pCombiner = rig.Make<CKCombiner>(REF_COMBINER, testdata::CombinerRecord({c.mode, refs}));
    EXPECT_EQ(pCombiner->Evaluate(), c.expected);
    EXPECT_EQ(log, c.evaluated);
}

// The rows fix the modes as 0 all, 1 not all, 2 any, 3 none, 4 exactly one, 5 not exactly one,
// with 6 and 7 behaving as 0. Modes 1, 3 and 5 negate 0, 2 and 4, on an empty list too. Stopping
// depends on the mode: for mode 4 with three true children, C is the first true and B the second,
// so the answer is false and A is never evaluated. With only A true, all three must be read.
INSTANTIATE_TEST_SUITE_P(
    Modes, CombinerModes,
    testing::Values(ModeCase{"all_empty", 0, {}, true, {}}, ModeCase{"not_all_empty", 1, {}, false, {}},
                    ModeCase{"any_empty", 2, {}, false, {}}, ModeCase{"none_empty", 3, {}, true, {}},
                    ModeCase{"one_empty", 4, {}, false, {}}, ModeCase{"not_one_empty", 5, {}, true, {}},
                    ModeCase{"six_empty", 6, {}, true, {}}, ModeCase{"seven_empty", 7, {}, true, {}},
                    ModeCase{"all_true", 0, {true, true, true}, true, {"C", "B", "A"}},
                    ModeCase{"all_stops_at_the_first_false", 0, {true, false, true}, false, {"C", "B"}},
                    ModeCase{"not_all_of_all_true", 1, {true, true, true}, false, {"C", "B", "A"}},
                    ModeCase{"not_all_stops_at_the_first_false", 1, {true, true, false}, true, {"C"}},
                    ModeCase{"any_true_c_spares_a_and_b", 2, {false, false, true}, true, {"C"}},
                    ModeCase{"any_of_all_false", 2, {false, false, false}, false, {"C", "B", "A"}},
                    ModeCase{"none_stops_at_the_first_true", 3, {false, true, false}, false, {"C", "B"}},
                    ModeCase{"none_of_all_false", 3, {false, false, false}, true, {"C", "B", "A"}},
                    ModeCase{"one_of_three_true_stops_at_the_second", 4, {true, true, true}, false, {"C", "B"}},
                    ModeCase{"one_when_only_a_is_true", 4, {true, false, false}, true, {"C", "B", "A"}},
                    ModeCase{"one_of_none_true", 4, {false, false, false}, false, {"C", "B", "A"}},
                    ModeCase{"not_one_of_three_true", 5, {true, true, true}, true, {"C", "B"}},
                    ModeCase{"not_one_when_only_b_is_true", 5, {false, true, false}, false, {"C", "B", "A"}},
                    ModeCase{"six_is_all_with_a_false", 6, {true, false, true}, false, {"C", "B"}},
                    ModeCase{"seven_is_all", 7, {true, true, true}, true, {"C", "B", "A"}}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(CombinerPasses, EveryPassAndNotificationReachesEachChild) {
    ScriptRig rig;
    auto* pA = rig.Add<ScriptedCondition>(REF_A);
    auto* pB = rig.Add<ScriptedCondition>(REF_B);
    auto* pCombiner = rig.Make<CKCombiner>(REF_COMBINER, testdata::CombinerRecord({0, {REF_A, REF_B}}));
    pCombiner->Reset();
    pCombiner->OnResetToInitial();
    pCombiner->OnPlaceFromState();
    pCombiner->OnStopRunning();
    pCombiner->Activate();
    pCombiner->Deactivate();
    // Two codes are sent so that the check below can tell passing on code 0 from passing on
    // everything.
    pCombiner->Notify(0);
    pCombiner->Notify(4);
    for (ScriptedCondition* p : {pA, pB}) {
        EXPECT_EQ(p->m_iResets, 1);
        EXPECT_EQ(p->m_iResetsToInitial, 1);
        EXPECT_EQ(p->m_iPlacements, 1);
        EXPECT_EQ(p->m_iStops, 1);
        EXPECT_EQ(p->m_iActivations, 1);
        EXPECT_EQ(p->m_iDeactivations, 1);
        EXPECT_EQ(p->m_Notified, std::vector<int>{0}) << "only code 0 is passed on";
    }
    // Checked after the passes, so none of them may drop a child.
    EXPECT_EQ(pCombiner->GetChildCount(), 2u);
}

TEST(CombinerRecord, ItSavesWhatItLoadsChildrenInStreamOrder) {
    ScriptRig rig;
    rig.Add<ScriptedCondition>(REF_A);
    rig.Add<ScriptedCondition>(REF_B);
    rig.Add<ScriptedCondition>(REF_C);
    // The order B, C, A matches neither the references nor the order of adding, so a save that
    // sorted the children could not give the same bytes.
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::CombinerRecord({5, {REF_B, REF_C, REF_A}}));
    CKCombiner combiner;
    ASSERT_TRUE(scenetest::LoadRecord(&combiner, bytes, &rig.m_Resolver)) << LastRecordError();
    EXPECT_EQ(combiner.GetMode(), 5u);
    // Each child read goes to the front of the list, so B, C, A in the stream becomes A, C, B in
    // memory. This is why evaluation runs last to first, and why saving has to turn the order
    // round again.
    EXPECT_EQ(combiner.m_pFirstChild, rig.Get<CKCondition>(REF_A)) << "the last read is first in the list";
    EXPECT_EQ(rig.Get<CKCondition>(REF_B)->m_pParent, &combiner);
    testdata::MapRefWriter writer(rig.m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&combiner, &writer), bytes);
    // Other kinds neither read nor write.
    CKCombiner other;
    // Starts at -1 so that the 0 expected below must have been written by the load: the call
    // succeeds and has consumed nothing.
    int32_t i32Position = -1;
    EXPECT_TRUE(scenetest::LoadRecord(&other, bytes, &rig.m_Resolver, 1, &i32Position));
    EXPECT_EQ(i32Position, 0);
}

// A count of -1 lets the record carry the real number of children, as the "1 of 2" in the messages
// shows; any other value is written as it stands, like 1000 over a single child.
struct RefusalCase {
    const char* name;
    int64_t count;
    std::vector<int32_t> children;
    const char* error;
    bool otherHoldsThis = false;
};

TEST(CombinerRecord, ChildrenItCannotHoldRefuseTheRecord) {
    // Reference 99 is given to no object, so it resolves to null. In several rows a good child
    // comes first, which means A is already linked when the bad one is met and the refusal has to
    // undo that link.
    for (const RefusalCase& c :
         {RefusalCase{"count past the end", 1000, {REF_A}, "1000 children do not fit"},
          RefusalCase{"a null child", -1, {REF_A, 99}, "child 1 of 2 is null"},
          RefusalCase{"a child that is no condition", -1, {REF_TARGET}, "child 0 of 1 is no condition"},
          RefusalCase{"itself as a child", -1, {REF_A, REF_COMBINER}, "child 1 of 2 holds this combiner"},
          RefusalCase{"a child twice", -1, {REF_A, REF_B, REF_A}, "child 2 of 3 is already held"},
          RefusalCase{"a child of another combiner", -1, {REF_C}, "child 0 of 1 is already held"},
          RefusalCase{"a combiner that holds it", -1, {REF_OTHER}, "child 0 of 1 holds this combiner", true}}) {
        // A fresh rig for each case, so that no parent link from one case can cause the refusal in
        // the next.
        ScriptRig rig;
        rig.Add<ScriptedCondition>(REF_A);
        rig.Add<ScriptedCondition>(REF_B);
        rig.Add<ScriptedCondition>(REF_C);
        rig.Add<scripttest::QueryTarget>(REF_TARGET);
        auto* pCombiner = rig.Add<CKCombiner>(REF_COMBINER);
        // The other combiner holds C, and this combiner when the case says so.
        std::vector<int32_t> otherChildren{REF_C};
        if (c.otherHoldsThis) otherChildren.push_back(REF_COMBINER);
        auto* pOther = rig.Make<CKCombiner>(REF_OTHER, testdata::CombinerRecord({0, otherChildren}));
        testdata::CombinerSpec spec{0, c.children, c.count};
        EXPECT_FALSE(rig.Load(pCombiner, testdata::CombinerRecord(spec))) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("combiner record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(pCombiner->m_pFirstChild, nullptr) << c.name << ": no half-built list";
        EXPECT_EQ(rig.Get<CKCondition>(REF_A)->m_pParent, nullptr) << c.name << ": A is let go";
        // The undo may only release children that this load took. C was held by the other combiner
        // before, and clearing its parent would break that combiner's tree.
        EXPECT_EQ(rig.Get<CKCondition>(REF_C)->m_pParent, pOther) << c.name << ": C stays with the other combiner";
        EXPECT_TRUE(pCombiner->Evaluate()) << c.name << ": an empty combiner of mode 0";
        // The last error outlives the call, so it is cleared to keep its text from satisfying the
        // next case.
        ClearLastRecordError();
    }
}

TEST(CombinerRecord, ALoopMadeFromEitherEndIsRefused) {
    // With true, the combiner under REF_OTHER takes REF_COMBINER first, and then REF_COMBINER
    // tries to take REF_OTHER. With false the roles swap. Either way the second link would close
    // the loop and is the one refused.
    for (bool bInnerFirst : {true, false}) {
        ScriptRig rig;
        auto* pX = rig.Add<CKCombiner>(REF_COMBINER);
        auto* pY = rig.Add<CKCombiner>(REF_OTHER);
        CKCombiner* pFirst = bInnerFirst ? pY : pX;
        CKCombiner* pSecond = bInnerFirst ? pX : pY;
        const int32_t i32FirstChild = bInnerFirst ? REF_COMBINER : REF_OTHER;
        const int32_t i32SecondChild = bInnerFirst ? REF_OTHER : REF_COMBINER;
        ASSERT_TRUE(rig.Load(pFirst, testdata::CombinerRecord({0, {i32FirstChild}}))) << LastRecordError();
        EXPECT_FALSE(rig.Load(pSecond, testdata::CombinerRecord({0, {i32SecondChild}})));
        EXPECT_NE(std::string(LastRecordError()).find("the conditions loop"), std::string::npos) << LastRecordError();
        // What stands is a tree, and its walks end.
        EXPECT_TRUE(pFirst->Evaluate());
        // The refused combiner is left empty in mode 0, which is true, and so the first one, whose
        // only child it is, is true as well.
        EXPECT_TRUE(pSecond->Evaluate());
        // Code 0 is the one handed on to children, so this call really walks down the tree.
        pFirst->Notify(0);
        ClearLastRecordError();
    }
}

}  // namespace combinertest

namespace combinertest {

// A chain of combiners one under the next, linked from the top or from the bottom: the
// walks recurse once per level, so a chain past the bound is refused either way.
TEST(CombinerRecord, NestingPastTheBoundIsRefusedInEitherLoadOrder) {
    // Loaded from the top, each new link hangs an empty combiner under a growing chain, so the
    // levels above must be counted. Loaded from the bottom, the depth lies in the child's own
    // subtree. A check that looked only one way would miss one of the two orders.
    for (bool bTopFirst : {true, false}) {
        for (uint32_t ui32Levels : {CKCondition::kMaxDepth, CKCondition::kMaxDepth + 1}) {
            ScriptRig rig;
            std::vector<CKCombiner*> chain;
            for (uint32_t i = 0; i < ui32Levels; ++i) chain.push_back(rig.Add<CKCombiner>(static_cast<int32_t>(100 + i)));
            bool bAllLoaded = true;
            for (uint32_t k = 0; k < ui32Levels; ++k) {
                const uint32_t i = bTopFirst ? k : ui32Levels - 1 - k;
                std::vector<int32_t> children;
                // The reference of chain[i + 1] is 100 + i + 1, hence 101 + i. The last combiner
                // gets no child and ends the chain.
                if (i + 1 < ui32Levels) children.push_back(static_cast<int32_t>(101 + i));
                // Load stands on the left of the && so that it still runs for the remaining levels
                // after one has been refused.
                bAllLoaded = rig.Load(chain[i], testdata::CombinerRecord({0, children})) && bAllLoaded;
            }
            const std::string error = LastRecordError();
            EXPECT_EQ(bAllLoaded, ui32Levels <= CKCondition::kMaxDepth) << ui32Levels << " levels, top first " << bTopFirst;
            if (!bAllLoaded) EXPECT_NE(error.find("nests the combiners too deep"), std::string::npos) << error;
            // Each combiner has mode 0 and a refused one stays empty, so the answer is true
            // whether or not the chain is complete; what counts is that the walk ends.
            EXPECT_TRUE(chain[0]->Evaluate());
            ClearLastRecordError();
        }
    }
}

}  // namespace combinertest
