// The flagged path seen from outside: what it reads from its record, which flags' event
// lists reach the trigger service (and in what order) as it moves along its path either
// way or jumps, and the roll and up vector its angle keys give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "collision/service/CKSrvCollision.h"
#include "collision/paths/CKFlaggedPath.h"
#include "collision/paths/CKLine.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/PathRecords.h"
#include "support/core/RecordingTriggers.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;

namespace flaggedtest {

// A line 20 long along x, and a flagged path on it with flags at 2, 5 and 8 (each list
// naming the line once), starting at distance 1.
class FlaggedPathOnALine : public testing::Test {
protected:
    void SetUp() override {
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Resolver.m_Objects = {&m_Line, &m_Vertical};
        Load(m_Line, LineRecord(LineThrough({{0, 0, 0}, {20, 0, 0}})));
        Load(m_Vertical, LineRecord(LineThrough({{0, 0, 0}, {0, 20, 0}})));
    }
    void TearDown() override { CKYellowPages::SetSrvTrigger(nullptr); }

    void Load(CKObject& a_Object, const Record& a_Record) {
        ClearLastRecordError();
        ASSERT_TRUE(LoadRecord(&a_Object, RecordData(a_Record), &m_Resolver)) << LastRecordError();
    }
    FlaggedPathSpec ThreeFlags() const {
        FlaggedPathSpec spec;
        spec.path = 0;
        spec.currentDistance = 1;
        spec.flags = {{2, {0}}, {5, {0}}, {8, {0}}};
        return spec;
    }
    // The flags whose lists were signalled since the last call, in order; every signal
    // must come from the flagged path itself.
    std::vector<int> Fired(const CKFlaggedPath& a_Path) {
        std::vector<int> flags;
        for (const auto& [pList, pSender] : m_Triggers.m_Signals) {
            EXPECT_EQ(pSender, &a_Path);
            flags.push_back(static_cast<int>(pList - a_Path.m_pFlagEvents));
        }
        m_Triggers.m_Signals.clear();
        return flags;
    }

    RecordingTriggers m_Triggers{32};
    TableResolver m_Resolver;
    CKLine m_Line, m_Vertical;
};

TEST_F(FlaggedPathOnALine, KeepsItsRecord) {
    CKFlaggedPath path;
    FlaggedPathSpec spec = ThreeFlags();
    spec.flags[1].events = {0, 1, 0};
    spec.angleKeys = {{0, 10}, {2, -5}};
    Load(path, FlaggedPathRecord(spec));
    EXPECT_EQ(path.m_pPath, &m_Line);
    EXPECT_FLOAT_EQ(path.GetLength(), 20);
    EXPECT_FLOAT_EQ(path.m_fCurrentDistance, 1);
    ASSERT_EQ(path.m_ui32FlagCount, 3u);
    EXPECT_FLOAT_EQ(path.m_pfFlagDistances[2], 8);
    ASSERT_EQ(path.m_pFlagEvents[1].m_ui32Count, 3u);
    EXPECT_EQ(path.m_pFlagEvents[1].m_ppEntries[1], &m_Vertical);
    EXPECT_EQ(path.m_pFlagEvents[2].m_ppEntries[0], &m_Line);
    ASSERT_EQ(path.m_AngleKeys.Count(), 2u);
    EXPECT_EQ(path.m_AngleKeys[1].m_ui32FlagIndex, 2u);
    EXPECT_FLOAT_EQ(path.m_AngleKeys[1].m_fAngle, -5);
    EXPECT_FALSE(path.IsKindOf(CKPath::kClassId));
    // Release frees the flags; the keys stay until the object goes.
    path.Release();
    EXPECT_EQ(path.m_ui32FlagCount, 0u);
    EXPECT_EQ(path.m_pfFlagDistances, nullptr);
    EXPECT_EQ(path.m_pFlagEvents, nullptr);
    EXPECT_EQ(path.m_AngleKeys.Count(), 2u);
}

TEST_F(FlaggedPathOnALine, OnlyKindZeroReadsTheRecord) {
    CKFlaggedPath path;
    int32_t i32End = -1;
    ASSERT_TRUE(LoadRecord(&path, RecordData(FlaggedPathRecord(ThreeFlags())), &m_Resolver, 1, &i32End));
    EXPECT_EQ(i32End, 0);
    EXPECT_EQ(path.m_pPath, nullptr);
    EXPECT_EQ(path.m_ui32FlagCount, 0u);
}

TEST_F(FlaggedPathOnALine, TheLayersBelowWalkItThroughTheCollisionService) {
    CKFlaggedPath path;
    Load(path, FlaggedPathRecord(ThreeFlags()));
    CKSrvCollision service;
    CKSrvCollisionInterface* pInterface = &service;
    EXPECT_FLOAT_EQ(pInterface->GetPathLength(&path), 20);
    EXPECT_FLOAT_EQ(pInterface->GetPathLength(&m_Line), 0) << "not a flagged path";
    CVector3 position{-1, -1, -1}, tangent{-1, -1, -1};
    ASSERT_TRUE(pInterface->MovePathTo(&path, 6, true, &position, &tangent));
    EXPECT_EQ(Fired(path), (std::vector<int>{0, 1})) << "a move signals the flags passed";
    EXPECT_FLOAT_EQ(position.x, 6);
    EXPECT_FLOAT_EQ(tangent.x, 1);
    ASSERT_TRUE(pInterface->MovePathTo(&path, 1, false, &position, &tangent));
    EXPECT_TRUE(Fired(path).empty()) << "a jump signals none";
    EXPECT_FLOAT_EQ(path.m_fCurrentDistance, 1);
    EXPECT_FALSE(pInterface->MovePathTo(&m_Line, 3, true, &position, &tangent));
}

TEST_F(FlaggedPathOnALine, MovingFiresTheFlagsPassedEitherWay) {
    CKFlaggedPath path;
    Load(path, FlaggedPathRecord(ThreeFlags()));
    struct Step {
        const char* what;
        float distance;
        bool move;  // false: JumpTo
        std::vector<int> fired;
    };
    const Step steps[] = {
        {"forward over two flags", 6, true, {0, 1}},
        {"back onto a flag: those in [2, 6)", 2, true, {0, 1}},
        {"to where it is", 2, true, {}},
        {"forward past all from a flag", 9, true, {0, 1, 2}},
        {"jumping back over all", 1, false, {}},
        {"forward onto a flag: it does not fire yet", 5, true, {0}},
        {"forward from a flag: it fires now", 7, true, {1}},
        {"jumping forward", 9.5f, false, {}},
        {"back from the jump's end", 3, true, {1, 2}},
        {"back before the start of the path", -4, true, {0}},
        {"forward past the end of the path", 30, true, {0, 1, 2}},
    };
    for (const Step& s : steps) {
        CVector3 position{-1, -1, -1}, tangent{-1, -1, -1};
        if (s.move)
            path.MoveTo(&position, s.distance, &tangent, nullptr);
        else
            path.JumpTo(&position, s.distance, &tangent, nullptr);
        EXPECT_EQ(Fired(path), s.fired) << s.what;
        EXPECT_FLOAT_EQ(path.m_fCurrentDistance, s.distance) << s.what;
        // The line places it: a negative distance on its extension, past the end at the end.
        EXPECT_FLOAT_EQ(position.x, std::fmin(s.distance, 20.0f)) << s.what;
        EXPECT_FLOAT_EQ(tangent.x + position.y + position.z, 1) << s.what;
    }
}

TEST_F(FlaggedPathOnALine, WithoutFlagsOrATriggerServiceItStillMoves) {
    CKFlaggedPath bare;
    FlaggedPathSpec spec;
    spec.path = 0;
    Load(bare, FlaggedPathRecord(spec));
    CVector3 position;
    bare.MoveTo(&position, 4, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 4);
    EXPECT_TRUE(Fired(bare).empty());
    // Lists loaded with no service to hold their entries signal nothing.
    CKYellowPages::SetSrvTrigger(nullptr);
    CKFlaggedPath unserved;
    Load(unserved, FlaggedPathRecord(ThreeFlags()));
    CKYellowPages::SetSrvTrigger(&m_Triggers);
    unserved.MoveTo(&position, 9, nullptr, nullptr);
    EXPECT_TRUE(Fired(unserved).empty());
    EXPECT_FLOAT_EQ(position.x, 9);
}

// One key of 30 degrees at a flag at 10 on the line of length 20.
TEST_F(FlaggedPathOnALine, TheRollRisesToTheKeyAndHoldsAfterIt) {
    CKFlaggedPath path;
    FlaggedPathSpec spec;
    spec.path = 0;
    spec.flags = {{4, {}}, {10, {}}};
    spec.angleKeys = {{1, 30}};
    Load(path, FlaggedPathRecord(spec));
    const std::pair<float, float> rolls[] = {{0, 0}, {5, 15}, {10, 30}, {15, 30}, {20, 30}, {25, 30}};
    for (const auto& [fDistance, fRoll] : rolls) EXPECT_FLOAT_EQ(path.GetRollAt(fDistance), fRoll) << fDistance;
    const std::pair<float, float> steps[] = {{0, 0}, {5, 0}, {10, 0}, {10.5f, 30}, {25, 30}};
    for (const auto& [fDistance, fValue] : steps)
        EXPECT_FLOAT_EQ(path.GetKeyValueBefore(fDistance), fValue) << fDistance;
    // The up vector banks about the tangent (+x) toward t x world up (+z).
    CVector3 position, up;
    path.MoveTo(&position, 5, nullptr, &up);
    const float fRadians = 15 * 0.01745329f;
    EXPECT_NEAR(up.x, 0, 1e-3f);
    EXPECT_NEAR(up.y, std::cos(fRadians), 2e-3f);
    EXPECT_NEAR(up.z, std::sin(fRadians), 2e-3f);
    CVector3 tangent;
    path.JumpTo(&position, 0, &tangent, &up);
    EXPECT_NEAR(up.y, 1, 2e-3f);
    EXPECT_NEAR(up.z, 0, 1e-3f);
    EXPECT_NEAR(tangent.x, 1, 2e-3f);
}

TEST_F(FlaggedPathOnALine, KeysAtTheEndsOfThePathDivideByNothing) {
    CKFlaggedPath path;
    FlaggedPathSpec spec;
    spec.path = 0;
    spec.flags = {{0, {}}, {10, {}}, {20, {}}, {20, {}}};
    spec.angleKeys = {{0, 90}, {1, 30}, {2, 60}, {3, 80}};
    Load(path, FlaggedPathRecord(spec));
    struct Case {
        float distance, roll, before;
    };
    const Case cases[] = {
        {0, 90, 90},     // a key at distance 0 answers its own angle there
        {-1, 90, 0},     // before a key at 0
        {5, 60, 90},     // between keys
        {15, 45, 30},
        {20, 60, 30},    // on the first of two keys at the path's end
        {25, 80, 80},    // past keys at the path's end
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(path.GetRollAt(c.distance), c.roll) << c.distance;
        EXPECT_FLOAT_EQ(path.GetKeyValueBefore(c.distance), c.before) << c.distance;
        CVector3 position, tangent, up;
        path.MoveTo(&position, c.distance, &tangent, &up);
        EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z)) << c.distance;
        EXPECT_NEAR(Vector3Dot(&up, &tangent), 0, 1e-3f) << c.distance;
    }
}

TEST_F(FlaggedPathOnALine, ANearlyVerticalTangentTakesZAsUpWhateverTheRoll) {
    CKFlaggedPath path;
    FlaggedPathSpec spec;
    spec.path = 1;
    spec.flags = {{10, {}}};
    spec.angleKeys = {{0, 45}};
    Load(path, FlaggedPathRecord(spec));
    CVector3 position, up;
    path.MoveTo(&position, 10, nullptr, &up);
    EXPECT_FLOAT_EQ(position.y, 10);
    EXPECT_EQ(up.x, 0);
    EXPECT_EQ(up.y, 0);
    EXPECT_EQ(up.z, 1);
    // Just under the limit the roll applies: world up bent perpendicular to the tangent.
    const float fY = 0.94f, fX = std::sqrt(1 - fY * fY);
    const CVector3 steep{fX, fY, 0};
    path.ComputeUpVector(0, &steep, &up);
    EXPECT_NEAR(Vector3Dot(&up, &steep), 0, 1e-3f);
    EXPECT_NEAR(up.x, -fY, 2e-3f);
    EXPECT_NEAR(up.y, fX, 2e-3f);
}

}  // namespace flaggedtest
