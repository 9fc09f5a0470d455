// The screen distortion played through its node: the play and reset messages of its data,
// the last play taking the screen over from an earlier one, the owner's source node, and
// the data's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "graphics/scene/CSGLeaf.h"

namespace overlaytest {
namespace {

// Runs the distortion from message to screen: a data record answers a message, takes a node from
// the effect service's pool, and the node puts the data's parameters on the one shared screen
// effect. Because that effect is shared, the tests look at two things separately: what the screen
// shows, and whether each node still counts as playing. A node learns that it lost the screen only
// in the service's update, so a Frame must pass between a takeover and the check that the earlier
// node ended. PlaceFromState returns the nodes to the pool and gives a test or a table row a fresh
// start.
class DistortionTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Import());
    }
    CKDistortionFxData* Data(uint32_t a_ui32Index) const { return Object<CKDistortionFxData>(a_ui32Index); }
    CKDistortionNodeFx* NodeFx(uint32_t a_ui32Index) const { return Object<CKDistortionNodeFx>(a_ui32Index); }
    CDistortionScreenData* Parameters(uint32_t a_ui32Index) const { return Object<CDistortionScreenData>(a_ui32Index); }
    // Both conditions matter: an active screen may be showing the other data's parameters. Data n
    // refers to parameters n in the imported level, so one index serves for both.
    bool ScreenPlays(uint32_t a_ui32Parameters) const {
        return DistortionScreen()->IsActive() && DistortionScreen()->m_pData == Parameters(a_ui32Parameters);
    }
};

TEST_F(DistortionTest, TheDataAnswersThePlayAndResetMessagesOnly) {
    ASSERT_NE(Data(0), nullptr);
    EXPECT_EQ(Data(0)->GetNodeFxClassId(), int32_t(CKDistortionNodeFx::kClassId));
    EXPECT_EQ(Data(0)->m_pScreenData, Parameters(0));
    // An answer of 0 means the message was handled, 1 that it was not.
    struct Case {
        uint16_t message;
        int answer;
        bool screenOnAfter;
    } const cases[] = {{0x1B00, 0, true}, {0x1B03, 0, false}, {0x1B01, 1, false}, {0x1B02, 1, false},
                       {0x1B91, 1, false}, {0x0996, 1, false}};
    for (const Case& c : cases) {
        // Every row starts with the screen off and the nodes back in the pool, so the play in the
        // first row cannot leave the screen on for the rows after it.
        DistortionScreen()->Reset();
        m_pService->PlaceFromState();
        EXPECT_EQ(Data(0)->HandleMessage(c.message, nullptr), c.answer) << std::hex << c.message;
        EXPECT_EQ(ScreenPlays(0), c.screenOnAfter) << std::hex << c.message;
    }
}

TEST_F(DistortionTest, APlayTakesAFreeNodeWithoutReservingItAndEndsWhenTheScreenIsReset) {
    // The pool lists its nodes in instance order and all are free, so this play lands on node 0.
    ASSERT_EQ(Data(0)->HandleMessage(0x1B00, nullptr), 0);
    CKDistortionNodeFx* pNode = NodeFx(0);
    EXPECT_FALSE(pNode->IsIdle());
    EXPECT_FALSE(pNode->IsOwned()) << "the data plays itself without a reservation";
    EXPECT_EQ(pNode->GetFxData(), Data(0));
    EXPECT_TRUE(ScreenPlays(0));
    // Nobody steers it, not even the data.
    pNode->Stop(Data(0));
    // The node has no owner, so a Stop from the data that started it is not obeyed.
    EXPECT_FALSE(pNode->IsIdle());
    Frame(0.1f);
    EXPECT_FALSE(pNode->IsIdle()) << "it plays while the screen shows its parameters";

    // The reset comes from data 1 although data 0 is playing: it acts on the shared screen, not on
    // a node of its own.
    EXPECT_EQ(Data(1)->HandleMessage(0x1B03, nullptr), 0) << "any distortion data resets the screen";
    EXPECT_FALSE(DistortionScreen()->IsActive());
    EXPECT_EQ(DistortionScreen()->m_pData, nullptr);
    EXPECT_FALSE(pNode->IsIdle()) << "the node notices on its next update";
    // The update is where the node finds the screen no longer its own; having no reservation, it
    // is then free at once.
    Frame(0.1f);
    EXPECT_TRUE(pNode->IsFree());
}

TEST_F(DistortionTest, TheLastPlayWinsAndTheNodeItTookOverFromLeavesItAlone) {
    // Two plays of one data take two nodes; so do two data.
    struct Case {
        const char* what;
        // In the second row both plays show the same parameters, so comparing the parameters on
        // the screen would not tell the first node that it was replaced. The takeover has to be
        // recognised for each play.
        uint32_t first, second;
    } const cases[] = {{"two data", 0, 1}, {"one data twice", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pService->PlaceFromState();
        Data(c.first)->HandleMessage(0x1B00, nullptr);
        Frame(0.1f);
        // Node 0 is still playing, so this play gets node 1.
        Data(c.second)->HandleMessage(0x1B00, nullptr);
        EXPECT_FALSE(NodeFx(1)->IsIdle()) << "the second node";
        EXPECT_TRUE(ScreenPlays(c.second));
        Frame(0.1f);
        EXPECT_TRUE(NodeFx(0)->IsFree()) << "the first ends on its next update";
        EXPECT_FALSE(NodeFx(1)->IsIdle());
        EXPECT_TRUE(ScreenPlays(c.second)) << "and leaves the screen to the second";
        // The second ending switches it off.
        m_pService->PlaceFromState();
        EXPECT_FALSE(DistortionScreen()->IsActive());
    }
}

TEST_F(DistortionTest, TheOwnerCentresItOnASceneNodeAndStopsIt) {
    // Only the addresses of these two integers count: they serve as owner tokens, and their values
    // are not used.
    int owner = 0, other = 0;
    // The borrowed node is reserved for the owner and is already playing when it comes back.
    CKFxNodeInterface* pBorrowed = BorrowFxNode(Data(0), &owner, true);
    ASSERT_EQ(pBorrowed, static_cast<CKFxNodeInterface*>(NodeFx(0)));
    auto* pDistortion = dynamic_cast<CKDistortionNodeInterface*>(pBorrowed);
    ASSERT_NE(pDistortion, nullptr) << "borrowers below the effects reach it through its interface";
    CNode* pSource = Node(NODE_PART_A);
    pDistortion->SetSourceNode(pSource, &other);
    EXPECT_EQ(DistortionScreen()->m_pAnchor, nullptr) << "only the owner steers it";
    pDistortion->SetSourceNode(pSource, &owner);
    EXPECT_EQ(NodeFx(0)->m_pSourceNode, pSource);
    // The anchor is held as a CSGMovable pointer, so the scene node is cast to that base before
    // the two are compared.
    EXPECT_EQ(DistortionScreen()->m_pAnchor, static_cast<CSGMovable*>(pSource));
    // An object that is no scene node centres it on nothing.
    pDistortion->SetSourceNode(Data(1), &owner);
    EXPECT_EQ(DistortionScreen()->m_pAnchor, nullptr);
    // Centres it again, so that the play below would have an old anchor to inherit.
    pDistortion->SetSourceNode(pSource, &owner);

    // A later play is not centred where this one was.
    pBorrowed->Release(&owner);
    // Release gave up the reservation but did not end the play, so node 0 is still busy and this
    // play runs on node 1, which was given no source.
    Data(1)->HandleMessage(0x1B00, nullptr);
    EXPECT_EQ(DistortionScreen()->m_pAnchor, nullptr);
    // Puts both nodes back, so the next borrow gets node 0 again and pBorrowed still points at the
    // borrowed node.
    m_pService->PlaceFromState();

    BorrowFxNode(Data(0), &owner, true);
    pBorrowed->Stop(&other);
    EXPECT_TRUE(ScreenPlays(0));
    pBorrowed->Stop(&owner);
    EXPECT_TRUE(NodeFx(0)->IsFree());
    EXPECT_FALSE(DistortionScreen()->IsActive()) << "stopped while it held the screen: switched off";
}

TEST_F(DistortionTest, APlayWithoutParametersEndsAtOnceAndTouchesNothing) {
    Data(0)->HandleMessage(0x1B00, nullptr);
    // Changes the imported object itself; SetUp imports the level afresh for each test, so no
    // other test sees it.
    Data(1)->m_pScreenData = nullptr;
    Data(1)->HandleMessage(0x1B00, nullptr);
    // No Frame has run: the node ended within the play message.
    EXPECT_TRUE(NodeFx(1)->IsFree());
    EXPECT_TRUE(ScreenPlays(0));
}

TEST_F(DistortionTest, TheRecordSavesWhatItLoadsAndRefusesAnotherKindOfParameters) {
    scenetest::TableResolver resolver;
    // A reference in these records is an index into this table: 0 gives the parameters, 1 a scene
    // node, which is the wrong kind.
    resolver.m_Objects = {Parameters(1), Node(NODE_PART_A)};
    // Variant 6 with reference 0, so loading should find Parameters(1).
    const std::vector<uint8_t> bytes = RecordData(DistortionFxDataRecord(6, 0));
    CKDistortionFxData data;
    ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, &resolver)) << LastRecordError();
    EXPECT_EQ(data.m_pScreenData, Parameters(1));
    EXPECT_EQ(data.GetVariant(), 6);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&data, &writer), bytes);

    std::vector<uint8_t> cut = bytes;
    // The reference comes last in the record, so dropping two bytes leaves it incomplete.
    cut.resize(cut.size() - 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } const cases[] = {{"a scene node where the parameters go", RecordData(DistortionFxDataRecord(6, 1))},
                       {"cut inside the reference", cut}};
    for (const Case& c : cases) {
        // Cleared for each row, so the text found below belongs to this row's refusal and not to
        // the one before.
        ClearLastRecordError();
        CKDistortionFxData refused;
        EXPECT_FALSE(scenetest::LoadRecord(&refused, c.bytes, &resolver)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("distortion effect"), std::string::npos) << LastRecordError();
        EXPECT_EQ(refused.m_pScreenData, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace overlaytest
