// The flagged-path bloc walking its actor along a straight path of 10 units: its speed
// and end, the flags fired on the way, the three gaits switched by message, its facing,
// the ground and the yaw, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/paths/CKFlaggedPath.h"
#include "collision/paths/CKLine.h"
#include "graphics/AnimatedNodeFixture.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "scripting/cinematics/blocs/ActorWorld.h"
#include "scripting/cinematics/blocs/CKFlaggedPathCinematicBloc.h"
#include "writers/collision/PathRecords.h"

namespace actorbloctest {
// Each file's own names: the suite builds its files in batches.
namespace flaggedpath {

using Bloc = CKFlaggedPathCinematicBloc;
using testdata::FlaggedPathBlocSpec;

// A line from (0, 0, 0) to (10, 0, 0) and a flagged path on it with flags at 2, 5 and 8;
// the actor faces +z at the origin.
class FlaggedPathTest : public scenetest::AnimatedNodeFixture, protected ActorWorld {
protected:
    // The order follows the references: the line is registered and loaded before the path, whose
    // record names it by the number AddRef returned. The line also serves as the operand of the
    // three event lists, simply as an object that already has a reference. The ground is switched
    // off, so heights come from the path unless a test turns it on.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        InstallWorld();
        m_Actor.m_pNode = &m_Node;
        m_Ground.SetGround(false);
        const int32_t i32Line = AddRef(&m_Line);
        ASSERT_TRUE(LoadInto(&m_Line, testdata::LineRecord(testdata::LineThrough({{0, 0, 0}, {10, 0, 0}}))));
        testdata::FlaggedPathSpec path;
        path.path = i32Line;
        path.flags = {{2, {i32Line}}, {5, {i32Line}}, {8, {i32Line}}};
        m_i32PathRef = AddRef(&m_Path);
        ASSERT_TRUE(LoadInto(&m_Path, testdata::FlaggedPathRecord(path))) << LastRecordError();
    }
    // The path is released while the world is still installed, since its event lists hold slices
    // of the trigger service's pool.
    void TearDown() override {
        m_Path.Release();
        RemoveWorld();
        AnimatedNodeFixture::TearDown();
    }

    // The base for the tests' records: updated, propagating, on the fixture's path, plus the flag
    // bits a test adds. A test then changes just the fields it is about.
    FlaggedPathBlocSpec Spec(uint32_t a_ui32Flags = 0) const {
        FlaggedPathBlocSpec spec;
        spec.head = Head(testdata::kNodeUpdated | testdata::kNodePropagates | a_ui32Flags);
        spec.path = m_i32PathRef;
        return spec;
    }
    // The bloc is filled through its record and not by setting fields, so a spec that the loader
    // refuses shows up here with the loader's own message.
    Bloc* MakeBloc(const FlaggedPathBlocSpec& a_Spec) {
        Bloc* pBloc = Make<Bloc>();
        EXPECT_TRUE(LoadInto(pBloc, testdata::FlaggedPathBlocRecord(a_Spec))) << LastRecordError();
        return pBloc;
    }
    // The flags signalled since the last call, in order.
    std::vector<int> Fired() {
        // A signal carries the address of its list, and the path keeps its lists in one array, so
        // subtracting the array's start gives the flag's index: 0 for the flag at 2, 1 for 5, 2
        // for 8. This holds as long as the signalled lists belong to m_Path.
        std::vector<int> flags;
        for (const CKEventList* pList : m_Triggers.Lists()) flags.push_back(static_cast<int>(pList - m_Path.m_pFlagEvents));
        // Clearing the record makes the next call report new signals alone, which the checks per
        // update depend on.
        m_Triggers.m_Signals.clear();
        return flags;
    }
    int Message(Bloc* a_pBloc, uint16_t a_ui16Message, int32_t a_i32Parameter) {
        // The handler gets a pointer to this function's own parameter, valid for the length of the
        // call.
        return a_pBloc->HandleMessage(a_ui16Message, &a_i32Parameter);
    }

    CNode m_Node;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    int32_t m_i32PathRef = -1;
};

TEST_F(FlaggedPathTest, TenUnitsAtTwoAUnitASecondEndOnTheFirstUpdateAfterFiveSeconds) {
    Bloc* pBloc = MakeBloc(Spec());
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WALK);
    EXPECT_TRUE(Fired().empty()) << "placed at the start without firing";
    // Half a second a frame: one unit each. A flag fires on the move that leaves it
    // behind: [1, 2) passes none, [2, 3) the flag at 2.
    const std::vector<std::vector<int>> fired = {{}, {}, {0}, {}, {}, {1}, {}, {}, {2}, {}};
    for (size_t i = 0; i < fired.size(); ++i) {
        Step(pBloc, 0.5f);
        ASSERT_TRUE(pBloc->IsActive()) << "update " << i + 1;
        EXPECT_EQ(Fired(), fired[i]) << "update " << i + 1;
        ExpectNear(ActorPosition(), {float(i + 1), 0.0f, 0.0f}, "along the path");
    }
    // The tenth update reaches the end of the path and the bloc is still active. The end is
    // noticed at the start of the next update, so ten moving updates are followed by one that
    // finishes.
    EXPECT_FLOAT_EQ(pBloc->m_fDistance, 10.0f);
    Step(pBloc, 0.5f);
    EXPECT_TRUE(Finished(pBloc)) << "the first update after five seconds";
}

// Position and facing are independent. Four frames at one unit each move the actor to x = 4, while
// it keeps the +z it had before the start.
TEST_F(FlaggedPathTest, WithoutFlagBitSevenTheActorSlidesFacingItsStartingWay) {
    Bloc* pBloc = MakeBloc(Spec());
    pBloc->Start();
    for (int i = 0; i < 4; ++i) {
        Step(pBloc, 0.5f);
        ExpectNear(ActorAt(), {0.0f, 0.0f, 1.0f}, "facing +z");
    }
    ExpectNear(ActorPosition(), {4.0f, 0.0f, 0.0f}, "moved along x all the same");
}

TEST_F(FlaggedPathTest, WithFlagBitSevenTheActorTurnsTowardThePathAtItsTurnSpeed) {
    FlaggedPathBlocSpec spec = Spec(Bloc::kFlagFaceTangent);
    // A rate of 1 with frames of 0.5 s allows a turn of 0.5 a frame.
    spec.turnSpeed = 1.0f;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    // It starts facing the tangent.
    Step(pBloc, 0.5f);
    ExpectNear(ActorAt(), {1.0f, 0.0f, 0.0f}, "along the path");

    // Turned away, it turns back by at most 0.5 a frame.
    pBloc->m_LookChaser.m_vCurrent = {0.0f, 0.0f, 1.0f};
    Step(pBloc, 0.5f);
    const CVector3 at = ActorAt();
    // A turn of 0.5 from +z toward +x gives roughly (0.48, 0, 0.88). The bounds lie just under
    // both numbers, so they reject a facing that jumps to the path as well as one that does not
    // move.
    EXPECT_GT(at.x, 0.4f);
    EXPECT_GT(at.z, 0.8f);
    // A quarter turn is about 1.57, and 0.5 of it is done. Four more frames allow 2.0, so the
    // facing arrives and then has to stay without overshooting.
    for (int i = 0; i < 4; ++i) Step(pBloc, 0.5f);
    ExpectNear(ActorAt(), {1.0f, 0.0f, 0.0f}, "along the path again");
}

TEST_F(FlaggedPathTest, GaitZeroStopsTheActorUntilTheWaitTimeHasPassed) {
    FlaggedPathBlocSpec spec = Spec();
    spec.waitTime = 1.0f;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    Step(pBloc, 0.5f);  // 10.5: at 1
    EXPECT_EQ(Message(pBloc, Bloc::kMsgGait, 0), 0);
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WAIT);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fValue, 0.0f);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fTarget, 0.0f);
    // The wait starts at 11.0; it holds until the update past 12.0.
    for (int i = 0; i < 3; ++i) {
        Step(pBloc, 0.5f);
        EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WAIT) << m_fNow;
        EXPECT_FLOAT_EQ(pBloc->m_fDistance, 1.0f) << m_fNow;
    }
    EXPECT_FLOAT_EQ(pBloc->m_fWaitStart, 11.0f);
    Step(pBloc, 0.5f);  // 12.5: past the wait, walking again
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WALK);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fValue, 2.0f);
    // The update that ended the wait restored the speed but did not move the actor. This one makes
    // the first move, from 1 to 2.
    Step(pBloc, 0.5f);
    EXPECT_FLOAT_EQ(pBloc->m_fDistance, 2.0f);
    ExpectNear(ActorPosition(), {2.0f, 0.0f, 0.0f}, "on its way");
}

// The parameter picks an entry in one of two tables: a speed message changes the target and a rate
// message changes how fast the speed nears it. Neither changes the gait. A gait message, by
// contrast, sets the speed itself.
TEST_F(FlaggedPathTest, SpeedAndRateMessagesPickTheGaitsValues) {
    FlaggedPathBlocSpec spec = Spec();
    spec.gaitSpeeds = {0.5f, 1.5f, 6.0f};
    spec.gaitRates = {0.25f, 4.0f, 8.0f};
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fSpeed, 2.0f) << "walking: the walk speed as rate";
    EXPECT_EQ(Message(pBloc, Bloc::kMsgSpeed, 2), 0);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fTarget, 6.0f);
    Step(pBloc, 0.5f);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fValue, 3.0f) << "2 + 0.5 s at rate 2";
    // The speed is advanced before the move, so the frame already covers 3 * 0.5 = 1.5 units and
    // not 1.
    EXPECT_FLOAT_EQ(pBloc->m_fDistance, 1.5f);
    EXPECT_EQ(Message(pBloc, Bloc::kMsgRate, 1), 0);
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fSpeed, 4.0f);
    Step(pBloc, 0.5f);
    // 3 + 0.5 s at the new rate 4 gives 5, still under the target of 6.
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fValue, 5.0f);
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WALK) << "the gait stays";

    // The run gait takes the run speed at once.
    EXPECT_EQ(Message(pBloc, Bloc::kMsgGait, 2), 0);
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_RUN);
    // The speed drops from 5 to 4 with no ramp, and the value comes from the record's run speed,
    // not from the 6 in the speed table.
    EXPECT_FLOAT_EQ(pBloc->m_Speed.m_fValue, 4.0f);
    // 255 leaves no gait: the actor goes on at its speed.
    EXPECT_EQ(Message(pBloc, Bloc::kMsgGait, 255), 0);
    EXPECT_EQ(pBloc->GetGait(), CKStateMachine::kNoState);
}

TEST_F(FlaggedPathTest, MessagesAnswerAsTheNodesAndRefuseBadGaits) {
    Bloc* pBloc = MakeBloc(Spec());
    pBloc->Start();
    // The answers are 0 for a message carried out, 2 for one refused because of its parameter, and
    // 1 for a message that is not one of the path's own. Gaits run from 0 to 2, so 3, -1 and -2
    // are refused.
    struct Case {
        uint16_t message;
        int32_t parameter;
        int answer;
    };
    const Case cases[] = {
        {Bloc::kMsgGait, 3, 2}, {Bloc::kMsgGait, -1, 2},  {Bloc::kMsgSpeed, 3, 2},  {Bloc::kMsgRate, -2, 2},
        {Bloc::kMsgRate, 2, 0}, {Bloc::kMsgSpeed, 0, 0}, {0x505, 0, 1},           {0x4FF, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(pBloc, c.message, c.parameter), c.answer) << c.message;
    // The refused gait messages left the gait alone, and the accepted rate and speed messages do
    // not touch it.
    EXPECT_EQ(pBloc->GetGait(), Bloc::GAIT_WALK);
    // A missing parameter is refused like a bad one; the handler must not read through the null
    // pointer.
    EXPECT_EQ(pBloc->HandleMessage(Bloc::kMsgGait, nullptr), 2);
    // Start and stop are the node's, answered 1 after it handled them.
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 1);
    EXPECT_TRUE(Finished(pBloc));
    // The bloc lacks the once bit, so it can be started again after it has finished.
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStart, nullptr), 1);
    EXPECT_TRUE(pBloc->IsActive());
}

TEST_F(FlaggedPathTest, EachGaitPlaysItsAnimation) {
    // The node's record names the controller and the controller's names the node, so both objects
    // are made before either record is loaded. Their AfterLoad calls wait until both loads are
    // done.
    CAnimatedNode* pNode = Make<CAnimatedNode>();
    auto* pController = Make<CKAnmKeyFrameController>();
    testdata::AnimatedNodeSpec node;
    node.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
    node.skeleton = testdata::ChainSkeletonChunk(3);
    // The low three bits stand for the three bones of the chain; the controller is given the same
    // mask and bone count.
    node.mask = {7, 0, 0, 0};
    node.controller = Add(pController);
    ASSERT_TRUE(Load(pNode, testdata::AnimatedNodeRecord(node))) << LastRecordError();
    testdata::ControllerSpec controller;
    controller.node = Add(pNode);
    controller.boneCount = 3;
    controller.mask = {7, 0, 0, 0};
    ASSERT_TRUE(Load(pController, testdata::KeyFrameControllerRecord(controller)));
    pController->AfterLoad(0);
    pNode->AfterLoad(0);
    m_Actor.m_pNode = pNode;
    auto* pDictionary = Make<CAnimationDictionary>();
    testdata::AnimationDictionarySpec dictionary;
    dictionary.columns = 2;
    dictionary.handles = {CAnimationManager::MakeHandle(0, kTurn), CAnimationManager::MakeHandle(0, kSlide)};
    ASSERT_TRUE(Load(pDictionary, testdata::AnimationDictionaryRecord(dictionary)));
    pDictionary->AfterLoad(0);
    // Gait animations are column numbers in this dictionary, which the bloc finds through the
    // scene's record of its actor. It has to be set before the bloc is loaded, as the load checks
    // the numbers against it.
    m_Record.m_pAnimations = pDictionary;

    FlaggedPathBlocSpec spec = Spec();
    // The entries go by gait number: wait, walk, run. A start enters the walk and so plays the
    // second entry.
    spec.gaitAnimations = {kTurn, kSlide, kTurn};
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_EQ(pNode->GetAnimation(), pDictionary->GetAnimation(uint32_t(kSlide))) << "walking";
    Step(pBloc, 0.25f);
    EXPECT_FLOAT_EQ(pController->m_fTime, 0.25f) << "advanced by the frame";
    Message(pBloc, Bloc::kMsgGait, 0);
    EXPECT_EQ(pNode->GetAnimation(), pDictionary->GetAnimation(uint32_t(kTurn))) << "waiting";
    EXPECT_EQ(pBloc->GetAnimationCount(), 3u);
    EXPECT_EQ(pBloc->GetAnimation(1), kSlide);
    // An index past the three gaits is answered with -1, the same value that stands for no
    // animation.
    EXPECT_EQ(pBloc->GetAnimation(3), -1);
    // The actor is handed back the fixture's own node, so that it does not keep a pointer to the
    // one made for this test.
    m_Actor.m_pNode = &m_Node;
}

// The recorded points are not cleared between the three blocs, so the counts are running totals: 1
// after the ground option, 2 after the shadow bit, and still 2 after the plain bloc. The first
// total also shows that one query serves both the height and the shadow.
TEST_F(FlaggedPathTest, TheGroundOptionPutsTheActorOnTheGroundAndItsShadowOnIt) {
    m_Ground.SetGround(true);
    m_Ground.m_fHeight = -0.5f;
    FlaggedPathBlocSpec spec = Spec();
    spec.groundOption = 1;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    Step(pBloc, 0.5f);
    ExpectNear(ActorPosition(), {1.0f, -0.5f, 0.0f}, "on the ground");
    EXPECT_EQ(m_Ground.Points().size(), 1u);

    // Without the option the path's height stays; bit 9 asks the ground for the shadow only.
    Bloc* pFree = MakeBloc(Spec(Bloc::kFlagShadowGround));
    pFree->Start();
    Step(pFree, 0.5f);
    ExpectNear(ActorPosition(), {1.0f, 0.0f, 0.0f}, "on the path");
    EXPECT_EQ(m_Ground.Points().size(), 2u);
    Bloc* pPlain = MakeBloc(Spec());
    pPlain->Start();
    Step(pPlain, 0.5f);
    EXPECT_EQ(m_Ground.Points().size(), 2u) << "no query without the option or bit 9";
}

TEST_F(FlaggedPathTest, FlagBitEightTurnsTheActorByTheYaw) {
    FlaggedPathBlocSpec spec = Spec(Bloc::kFlagFaceTangent | Bloc::kFlagYaw);
    spec.yaw = 90.0f;
    // At 100 a second a frame allows a turn of 50, far more than is needed, so the facing is
    // complete after one step and the yaw can be checked by itself.
    spec.turnSpeed = 100.0f;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    Step(pBloc, 0.5f);
    const CVector3 at = ActorAt();
    // The absolute value leaves open to which side the yaw turns; the test fixes its size, 90 for
    // a quarter turn.
    EXPECT_NEAR(std::fabs(at.z), 1.0f, 1e-4f) << "a quarter turn off the path";
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    spec.yaw = 0.0f;
    // The yaw bit is still set here, so the difference comes from the angle alone.
    Bloc* pStraight = MakeBloc(spec);
    pStraight->Start();
    Step(pStraight, 0.5f);
    ExpectNear(ActorAt(), {1.0f, 0.0f, 0.0f}, "no yaw");
}

TEST_F(FlaggedPathTest, WithoutAPathOrActorItFinishesAtOnce) {
    FlaggedPathBlocSpec spec = Spec();
    spec.path = testdata::kNoRef;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_TRUE(Finished(pBloc));
    Bloc* pNoActor = MakeBloc(Spec());
    // The node is taken away after the load and before the start, so it is Start that has to cope
    // with an actor that has nothing to move. It finishes the bloc without waiting for an update.
    m_Actor.m_pNode = nullptr;
    pNoActor->Start();
    EXPECT_TRUE(Finished(pNoActor));
    m_Actor.m_pNode = &m_Node;
}

// ---------------------------------------------------------------- records

TEST_F(FlaggedPathTest, SavesWhatItLoads) {
    FlaggedPathBlocSpec spec = Spec(Bloc::kFlagFaceTangent);
    spec.runSpeed = 5.0f;
    spec.walkSpeed = 1.25f;
    spec.waitTime = 3.0f;
    spec.turnSpeed = 2.0f;
    // -1 is a valid entry here, a gait with no animation, and has to come through the round trip
    // unchanged.
    spec.gaitAnimations = {1, -1, 0};
    spec.groundOption = 1;
    spec.gaitSpeeds = {0.0f, 1.0f, 2.0f};
    spec.gaitRates = {3.0f, 4.0f, 5.0f};
    spec.yaw = -45.0f;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::FlaggedPathBlocRecord(spec));
    Bloc bloc;
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, bytes, &m_Refs)) << LastRecordError();
    EXPECT_EQ(bloc.m_pPath, &m_Path);
    EXPECT_FLOAT_EQ(bloc.m_fRunSpeed, 5.0f);
    EXPECT_FLOAT_EQ(bloc.m_fWalkSpeed, 1.25f);
    EXPECT_EQ(bloc.m_ai32GaitAnimations[0], 1);
    EXPECT_FLOAT_EQ(bloc.m_afGaitRates[2], 5.0f);
    EXPECT_FLOAT_EQ(bloc.m_fYaw, -45.0f);
    // The gait and the start of the wait are not part of the record; a loaded bloc that has not
    // been started has neither.
    EXPECT_EQ(bloc.GetGait(), CKStateMachine::kNoState);
    EXPECT_FLOAT_EQ(bloc.m_fWaitStart, Bloc::kNoWait);
    // The comparison of the bytes covers the fields not checked one by one above, such as the wait
    // time, the ground option and the gait speeds, as well as their order.
    EXPECT_EQ(Saved(&bloc), bytes);
}

TEST_F(FlaggedPathTest, RefusesBadRecordsAndKeepsWhatItHad) {
    auto* pDictionary = Make<CAnimationDictionary>();
    testdata::AnimationDictionarySpec dictionary;
    // Two columns make 0 and 1 the valid animation numbers, so 2 in the table below is the first
    // one past the end.
    dictionary.columns = 2;
    dictionary.handles = {CAnimationManager::MakeHandle(0, kTurn), CAnimationManager::MakeHandle(0, kSlide)};
    ASSERT_TRUE(Load(pDictionary, testdata::AnimationDictionaryRecord(dictionary)));
    m_Record.m_pAnimations = pDictionary;
    struct Case {
        const char* what;
        FlaggedPathBlocSpec spec;
        bool cut;
        const char* fault;
    };
    // Applies one change to a fresh spec, so that a case carries a single fault and the reported
    // message can be tied to it.
    auto with = [this](auto change) {
        FlaggedPathBlocSpec s = Spec();
        change(s);
        return s;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"cut short", Spec(), true, "ends early"},
        {"path that is no flagged path", with([](auto& s) { s.path = kRecordRef; }), false, "no flagged path"},
        {"gait animation past the dictionary", with([](auto& s) { s.gaitAnimations[2] = 2; }), false,
         "gait animation 2"},
        {"gait animation below -1", with([](auto& s) { s.gaitAnimations[0] = -7; }), false, "gait animation -7"},
        {"walk speed not a number", with([&](auto& s) { s.walkSpeed = kNaN; }), false, "not a number"},
        {"negative rate", with([](auto& s) { s.gaitRates[1] = -1.0f; }), false, "gait rate"},
        {"negative turn speed", with([](auto& s) { s.turnSpeed = -1.0f; }), false, "turn speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bloc bloc;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::FlaggedPathBlocRecord(c.spec));
        // Dropping the last byte leaves the fields before it intact, so the loader has read nearly
        // the whole record by the time it notices.
        if (c.cut) bytes.pop_back();
        ExpectRefused(&bloc, bytes, "flagged-path cinematic bloc", c.fault);
        // A refused load must not leave a half-filled bloc. The actor, the path and the animations
        // still have the values of a new bloc, even where the fault lies late in the record.
        EXPECT_EQ(bloc.m_pActor, nullptr);
        EXPECT_EQ(bloc.m_pPath, nullptr);
        EXPECT_EQ(bloc.m_ai32GaitAnimations[0], -1);
    }

    // A dictionary known only after the load: the bad gait is reported and not played.
    m_Record.m_pAnimations = nullptr;
    // Without a dictionary the load has nothing to check the numbers against and accepts the 9.
    // AfterLoad repeats the check once the dictionary is there.
    FlaggedPathBlocSpec late = Spec();
    late.gaitAnimations = {0, 9, 1};
    Bloc* pBloc = MakeBloc(late);
    m_Record.m_pAnimations = pDictionary;
    // The last error is cleared first, so the text found below must come from AfterLoad and not
    // from one of the refused loads above.
    ClearLastRecordError();
    pBloc->AfterLoad(0);
    EXPECT_NE(std::string(LastRecordError()).find("gait animation 9"), std::string::npos) << LastRecordError();
    // Just the bad entry is replaced by -1; its neighbour keeps the valid 1, so one wrong number
    // does not cost the bloc its other animations.
    EXPECT_EQ(pBloc->m_ai32GaitAnimations[1], -1);
    EXPECT_EQ(pBloc->m_ai32GaitAnimations[2], 1);
}

}  // namespace flaggedpath
}  // namespace actorbloctest
