// The twister's level record: what it keeps, what it refuses, and whom it tells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "heroes/twister/TwisterFixture.h"

namespace twistertest {

using testdata::TwisterSpec;

class TwisterRecordTest : public TwisterFixture {};

TEST_F(TwisterRecordTest, LoadKeepsTheNodesLevelsWindowsAndTuning) {
    TwisterSpec spec = Spec();
    spec.levels = 3;
    // Nonzero bits above the level count must not leak into either value: the count still reads 3
    // and the level 1.
    spec.levelWordHigh = 7u << 5;  // a current level in the file is the run's business
    // One window more than there are levels. GetWindow counts levels from 1, so GetWindow(3) is
    // the third entry, 0.3.
    spec.windows = {0.5f, 0.4f, 0.3f, 0.2f};
    spec.capacity = 6;
    spec.duration = 9.5f;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    EXPECT_EQ(m_Twister.m_pNodeA, &m_NodeA);
    EXPECT_EQ(m_Twister.m_pNodeB, &m_NodeB);
    EXPECT_EQ(m_Twister.m_apDecorations[2], &m_aDecorations[2]);
    EXPECT_EQ(m_Twister.m_pRingNode, &m_Ring);
    EXPECT_EQ(m_Twister.m_pQuakeLauncher, &m_Quake);
    EXPECT_EQ(m_Twister.GetLevelCount(), 3);
    EXPECT_EQ(m_Twister.GetLevel(), 1);
    EXPECT_FLOAT_EQ(m_Twister.GetWindow(1), 0.5f);
    EXPECT_FLOAT_EQ(m_Twister.GetWindow(3), 0.3f);
    EXPECT_EQ(m_Twister.m_ui8Capacity, 6);
    EXPECT_FLOAT_EQ(m_Twister.GetDuration(), 9.5f);
    EXPECT_FLOAT_EQ(m_Twister.m_aScaled[CKY6HeroTwisterCpnt::SCALED_SCROLL_V].m_fEnd, 1.0f);
    EXPECT_EQ(m_Twister.m_ScreenColour.b, 200);
    EXPECT_NE(m_Twister.m_pScrollMatrix, nullptr) << "made once the record is read";
}

TEST_F(TwisterRecordTest, IsAComponentMadeByItsIdentifier) {
    // 4358 is 68 * 64 + 6, made of the class index and the category checked below.
    for (uint32_t id : {6u, 12u, 4358u}) EXPECT_TRUE(m_Twister.IsKindOf(id)) << id;
    EXPECT_EQ(m_Twister.GetCategory(), 6u);
    EXPECT_EQ(m_Twister.GetClassIndex(), 68u);
    CKBaseObject* pMade = CreateObjectById(CKY6HeroTwisterCpnt::kClassId);
    ASSERT_NE(pMade, nullptr) << "the class is registered";
    DestroyRegisteredObject(pMade);
    EXPECT_EQ(m_Twister.Load(nullptr, 1), 1) << "only the level file holds it";
    EXPECT_EQ(m_Twister.Save(nullptr, 0), 1) << "nothing of it is saved";
}

// Each record would make the frame divide by zero or read past the windows it has.
TEST_F(TwisterRecordTest, RecordsThatLieAreRefusedAndLeaveTheTwisterAsItWas) {
    // Each case changes a sound record through a lambda without captures, which converts to the
    // plain function pointer held here.
    struct Case {
        const char* name;
        void (*change)(TwisterSpec&);
        const char* what;  // part of the refusal's text
    };
    // The case without levels sets the high bits too, so the refusal must look at the count and
    // not at the whole word. The window count 0x40000000 times 4 bytes is 2^32, which wraps to 0
    // in 32 bits, so a size check done in 32 bits would let it pass.
    const Case cases[] = {
        {"no levels", [](TwisterSpec& s) { s.levels = 0, s.levelWordHigh = 3u << 5; }, "no levels"},
        {"fewer windows than levels", [](TwisterSpec& s) { s.levels = 4; }, "3 press windows for 4 levels"},
        {"no windows", [](TwisterSpec& s) { s.windows.clear(); }, "0 press windows for 3 levels"},
        {"a window count past the record", [](TwisterSpec& s) { s.windowCount = 0x40000000; }, "short read"},
        {"release at the low height", [](TwisterSpec& s) { s.lowHeight = s.releaseHeight = 2.0f; }, "release height"},
        {"a window that is not a number",
         [](TwisterSpec& s) { s.windows[1] = std::numeric_limits<float>::quiet_NaN(); }, "finite"},
        {"an infinite attraction",
         [](TwisterSpec& s) { s.attraction = std::numeric_limits<float>::infinity(); }, "finite"},
        {"node A names the weather", [](TwisterSpec& s) { s.nodeA = REF_NOT_A_NODE; }, "node A"},
        {"a quake launcher that launches nothing", [](TwisterSpec& s) { s.quakeLauncher = REF_RING; },
         "quake launcher"},
    };
    for (const Case& c : cases) {
        // Each case starts from a released twister, so nothing that an earlier case loaded can
        // satisfy the checks.
        m_Twister.Release();
        TwisterSpec good = Spec();
        // The durations 5 and 7 mark the two records: reading 5 after the refusal shows that
        // nothing of the bad one was taken over.
        good.duration = 5.0f;
        ASSERT_TRUE(Load(good)) << c.name << ": " << LastRecordError();
        TwisterSpec bad = Spec();
        bad.duration = 7.0f;
        c.change(bad);
        // Cleared after the good load, so the text searched below can only come from this refusal.
        ClearLastRecordError();
        EXPECT_FALSE(Load(bad)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find(c.what), std::string::npos)
            << c.name << ": " << LastRecordError();
        EXPECT_FLOAT_EQ(m_Twister.GetDuration(), 5.0f) << c.name;
        EXPECT_EQ(m_Twister.GetLevelCount(), 3) << c.name;
        EXPECT_EQ(m_Twister.m_pNodeA, &m_NodeA) << c.name;
    }
    ClearLastRecordError();
}

// Windows past the last level are read over, so the next record starts where it should.
TEST_F(TwisterRecordTest, WindowsPastTheLevelsAreReadAndDropped) {
    TwisterSpec spec = Spec();
    spec.levels = 2;
    // Two of the 40 windows are kept and 38 are passed over, 38 * 4 = 152 bytes. If they were not
    // skipped, the end offset and the swing speed below would both be wrong.
    spec.windows.assign(40, 0.25f);
    // Differs from the other windows, so a first window taken from a wrong place would show.
    spec.windows[0] = 0.75f;
    int32_t i32End = 0;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::TwisterRecord(spec));
    ASSERT_TRUE(scenetest::LoadRecord(&m_Twister, bytes, &m_Resolver, 0, &i32End)) << LastRecordError();
    EXPECT_EQ(i32End, static_cast<int32_t>(bytes.size()));
    EXPECT_FLOAT_EQ(m_Twister.GetWindow(1), 0.75f);
    EXPECT_FLOAT_EQ(m_Twister.m_fSwingSpeed, spec.swingSpeed) << "the fields after the windows";
}

TEST_F(TwisterRecordTest, NotifyReachesWhatItReferencesButNotInTheSavingPasses) {
    ASSERT_TRUE(Load(Spec())) << LastRecordError();
    m_Twister.Notify(0);
    // The launcher keeps every code it receives, so the list also proves that a code did not
    // arrive: after code 5 it is unchanged.
    EXPECT_EQ(m_Quake.m_Codes, std::vector<int>{0});
    m_Twister.Notify(5);
    EXPECT_EQ(m_Quake.m_Codes, std::vector<int>{0}) << "codes 4 to 6 stop at the twister";
    m_Twister.Notify(2);
    EXPECT_EQ(m_Quake.m_Codes, (std::vector<int>{0, 2}));
}

}  // namespace twistertest
