// The lens flare played through its node: its data's messages (play, stop, play from a
// marker beacon's position), only one flare on the screen at a time, a reset service that
// takes the data's node back, and the data's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

namespace overlaytest {
namespace {

// Follows the lens flare from its data's messages to the one shared flare screen. Here the data
// reserves the node it plays on and keeps a pointer to it, so a play first gives up the node held
// before, and a stop reaches only a node still reserved by that data. Ending and being released
// are separate: a node that lost the screen goes idle on its next update but stays reserved until
// its data stops it. The service can also take nodes back by itself, after which the data must no
// longer count on its pointer.
class LensFlareTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Import());
    }
    CKLensFlareFxData* Data(uint32_t a_ui32Index) const { return Object<CKLensFlareFxData>(a_ui32Index); }
    CKLensFlareNodeFx* NodeFx(uint32_t a_ui32Index) const { return Object<CKLensFlareNodeFx>(a_ui32Index); }
    CLensFlareData* Parameters(uint32_t a_ui32Index) const { return Object<CLensFlareData>(a_ui32Index); }
    bool ScreenDraws(uint32_t a_ui32Parameters) const {
        return FlareScreen()->IsActive() && FlareScreen()->m_pData == Parameters(a_ui32Parameters);
    }
    // Copies the position into a vector, so that it can be compared as a whole and kept as it was
    // while the parameters change.
    static std::vector<float> Light(const CLensFlareData* a_pData) {
        return {a_pData->m_afPosition[0], a_pData->m_afPosition[1], a_pData->m_afPosition[2]};
    }
};

TEST_F(LensFlareTest, TheDataAnswersPlayStopAndPlayAtAndHoldsTheNodeItPlaysOn) {
    ASSERT_NE(Data(0), nullptr);
    EXPECT_EQ(Data(0)->GetNodeFxClassId(), int32_t(CKLensFlareNodeFx::kClassId));
    EXPECT_EQ(Data(0)->m_pLensFlareData, Parameters(0));
    struct Case {
        uint16_t message;
        int answer;
        bool drawsAfter;
    } const cases[] = {{0x1B00, 0, true}, {0x1B01, 0, false}, {0x1B91, 0, true},
                       {0x1B02, 1, false}, {0x1B03, 1, false}, {0x0997, 1, false}};
    for (const Case& c : cases) {
        // Takes back the node of the row before, so each row begins with nothing held and no
        // flare. The stop row therefore shows that a stop with nothing to stop still answers 0.
        m_pService->PlaceFromState();
        EXPECT_EQ(Data(0)->HandleMessage(c.message, nullptr), c.answer) << std::hex << c.message;
        EXPECT_EQ(ScreenDraws(0), c.drawsAfter) << std::hex << c.message;
        // The data holds a node in exactly the rows where the flare is drawn.
        EXPECT_EQ(Data(0)->HeldNode() != nullptr, c.drawsAfter) << std::hex << c.message;
    }
}

TEST_F(LensFlareTest, APlayReservesOneNodeAndAStopEndsIt) {
    Data(0)->HandleMessage(0x1B00, nullptr);
    EXPECT_EQ(Data(0)->HeldNode(), static_cast<CKFxNodeInterface*>(NodeFx(0)));
    EXPECT_TRUE(NodeFx(0)->IsOwnedBy(Data(0)));
    // Playing again stops the held node first: the data never holds two.
    Data(0)->HandleMessage(0x1B00, nullptr);
    EXPECT_EQ(Data(0)->HeldNode(), static_cast<CKFxNodeInterface*>(NodeFx(0)));
    // Had the second play reserved before stopping, it would have landed here, since node 0 was
    // still busy.
    EXPECT_TRUE(NodeFx(1)->IsFree());
    Frame(0.1f);
    EXPECT_TRUE(ScreenDraws(0));
    Data(0)->HandleMessage(0x1B01, nullptr);
    EXPECT_TRUE(NodeFx(0)->IsFree());
    EXPECT_FALSE(FlareScreen()->IsActive());
    // Checks the stored pointer itself, beyond what HeldNode answers.
    EXPECT_EQ(Data(0)->m_pNodeFx, nullptr);
}

TEST_F(LensFlareTest, OnlyOneFlareShowsTheSecondTakesTheScreenAndTheFirstLeavesItOn) {
    Data(0)->HandleMessage(0x1B00, nullptr);
    Frame(0.1f);
    Data(1)->HandleMessage(0x1B00, nullptr);
    EXPECT_TRUE(ScreenDraws(1));
    EXPECT_FALSE(NodeFx(0)->IsIdle()) << "the first notices on its next update";
    // In this update node 0 finds the second flare's play on the screen and ends, leaving the
    // screen as it is.
    Frame(0.1f);
    EXPECT_TRUE(NodeFx(0)->IsIdle());
    EXPECT_TRUE(ScreenDraws(1)) << "it ended without switching the second's flare off";
    EXPECT_TRUE(NodeFx(0)->IsOwnedBy(Data(0))) << "ended, still reserved by its data";
    // The first data's stop gives it back and does not touch the second's flare.
    Data(0)->HandleMessage(0x1B01, nullptr);
    EXPECT_TRUE(NodeFx(0)->IsFree());
    // Stopping a node that has already ended must not reset the screen, which now belongs to the
    // other play.
    EXPECT_TRUE(ScreenDraws(1));
    Data(1)->HandleMessage(0x1B01, nullptr);
    EXPECT_FALSE(FlareScreen()->IsActive());
}

TEST_F(LensFlareTest, PlayAtMovesTheLightOnlyToAMarkerBeaconsPosition) {
    // Taken before any play: the first three rows must leave the light exactly here. The beacon
    // row comes last because it writes the new position into the parameters for good.
    const std::vector<float> before = Light(Parameters(0));
    CKMarkerBeacon beacon;
    beacon.m_afFirst[0] = 7.0f, beacon.m_afFirst[1] = 8.0f, beacon.m_afFirst[2] = 9.0f;
    CKObjectParam aimedAtBeacon(&beacon);
    CKObjectParam aimedAtNode(Node(NODE_PART_A));
    // As large as a CKObjectParam but not one, so the data has to tell them apart; reading that
    // many bytes stays inside the array.
    uint8_t aui8Slot[sizeof(CKObjectParam)] = {5, 0, 0, 0};  // a scripted byte
    struct Case {
        const char* what;
        void* param;
        std::vector<float> light;
    } const cases[] = {{"no parameter", nullptr, before},
                       {"a scripted value", aui8Slot, before},
                       {"a scene node", &aimedAtNode, before},
                       {"a marker beacon", &aimedAtBeacon, {7.0f, 8.0f, 9.0f}}};
    for (const Case& c : cases) {
        // The nodes are not put back between rows, so from the second row on each play replaces
        // the one before it on node 0. An unusable parameter still plays, only without moving the
        // light.
        EXPECT_EQ(Data(0)->HandleMessage(0x1B91, c.param), 0) << c.what;
        EXPECT_EQ(Light(Parameters(0)), c.light) << c.what;
        EXPECT_TRUE(ScreenDraws(0)) << c.what;
        EXPECT_EQ(Data(0)->HeldNode(), static_cast<CKFxNodeInterface*>(NodeFx(0))) << c.what << ": one node";
    }
}

TEST_F(LensFlareTest, AReservationTheServiceTookBackIsForgottenAndAPlayFindsANodeAgain) {
    Data(0)->HandleMessage(0x1B00, nullptr);
    // The service takes the node back without a stop message from the data.
    m_pService->PlaceFromState();
    EXPECT_FALSE(FlareScreen()->IsActive());
    EXPECT_EQ(Data(0)->HeldNode(), nullptr);
    // Another owner holds the node now: the data's stop leaves it alone.
    int owner = 0;
    // Node 0 is free again and first in the pool, so this borrow gets the very node data 0 used to
    // hold.
    ASSERT_EQ(BorrowFxNode(Data(1), &owner, true), static_cast<CKFxNodeInterface*>(NodeFx(0)));
    Data(0)->HandleMessage(0x1B01, nullptr);
    EXPECT_TRUE(ScreenDraws(1));
    Data(0)->HandleMessage(0x1B00, nullptr);
    // Node 0 is still reserved by the other owner, which leaves node 1.
    EXPECT_EQ(Data(0)->HeldNode(), static_cast<CKFxNodeInterface*>(NodeFx(1)));
    EXPECT_TRUE(ScreenDraws(0));
    // With every node busy a play finds none and draws nothing new.
    NodeFx(0)->Stop(&owner);
    // Node 0 is busy again for the owner while data 0 occupies node 1, so the pool of two is used
    // up.
    ASSERT_EQ(BorrowFxNode(Data(1), &owner, true), static_cast<CKFxNodeInterface*>(NodeFx(0)));
    // With the pointer kept, the play would first stop node 1 and then find it free; clearing it
    // leaves nothing to give back.
    Data(0)->m_pNodeFx = nullptr;  // the data lost track of its node: it is still busy
    Data(0)->HandleMessage(0x1B00, nullptr);
    EXPECT_EQ(Data(0)->HeldNode(), nullptr);
}

TEST_F(LensFlareTest, TheRecordSavesWhatItLoadsAndForgetsTheNodeOnEveryLoad) {
    scenetest::TableResolver resolver;
    resolver.m_Objects = {Parameters(1), Node(NODE_PART_A)};
    const std::vector<uint8_t> bytes = RecordData(LensFlareFxDataRecord(3, 0));
    CKLensFlareFxData data;
    // Plants a leftover pointer, to show that a load drops it.
    data.m_pNodeFx = NodeFx(0);
    // No record is needed here, because this kind of load reads nothing; the node pointer is
    // cleared all the same.
    EXPECT_EQ(data.Load(nullptr, 2), 1) << "other kinds read nothing";
    EXPECT_EQ(data.m_pNodeFx, nullptr);
    ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, &resolver)) << LastRecordError();
    EXPECT_EQ(data.m_pLensFlareData, Parameters(1));
    EXPECT_EQ(data.GetVariant(), 3);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&data, &writer), bytes);

    ClearLastRecordError();
    CKLensFlareFxData refused;
    // Reference 1 leads to the scene node in the table, which is not lens flare data.
    EXPECT_FALSE(scenetest::LoadRecord(&refused, RecordData(LensFlareFxDataRecord(3, 1)), &resolver));
    EXPECT_NE(std::string(LastRecordError()).find("lens flare data"), std::string::npos) << LastRecordError();
    EXPECT_EQ(refused.m_pLensFlareData, nullptr);
}

}  // namespace
}  // namespace overlaytest
