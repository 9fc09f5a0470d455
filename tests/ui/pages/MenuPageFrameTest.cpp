// A page's frame besides its input: the movie's messages and the flags with fixed roles,
// the timed highlights, the video cues, the node and sprite animations, the screen
// markers, the transitions and the resets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PageFixture.h"
#include "core/math/CMatrix.h"
#include "devices/video/CKVideo.h"
#include "devices/video/CKVideoSegment.h"
#include "graphics/scene/CSGLeaf.h"
#include "platform/Video.h"
#include "ui/flash/CFlashHotSpot.h"
#include "support/devices/VideoFakes.h"

namespace pagetest {
namespace {

using FrameFile = testdata::FrameVideoFile;

// The menu video: playing means open and playing on its file; it logs its calls.
class MenuVideo : public CKVideo {
    K_DECLARE_CLASS_WITH(MenuVideo, CKVideo, CKClassIdentity::Concrete(12, 2107, "PageTestVideo"))
public:
    // The raw address is taken before the move, because m_pBink owns the file afterwards. Tests
    // set the current frame through m_pFile, which stays valid only while m_pBink holds that file.
    MenuVideo() {
        auto pFile = std::make_unique<FrameFile>();
        m_pFile = pFile.get();
        m_pBink = std::move(pFile);
    }
    KitRaster* CreateTexture(uint32_t, uint32_t, uint32_t) override { return nullptr; }
    // Nothing is decoded here: the flags alone make the video count as open and playing. The
    // segment is kept so that Stop can reset it, and the first frame goes into the log, so a
    // segment starting at 12 leaves "Play 12".
    int Play(int32_t a_i32First, CKVideoSegment* a_pSegment) override {
        m_Calls.push_back("Play " + std::to_string(a_i32First));
        m_ui32Flags |= kPlaying | kOpen;
        m_pSegment = a_pSegment;
        return 1;
    }
    // The segment is reset before its pointer is dropped. Only the playing and paused bits go; the
    // open bit stays set, so a stopped video still counts as open.
    void Stop() override {
        m_Calls.push_back("Stop");
        if (m_pSegment) m_pSegment->Reset();
        m_pSegment = nullptr;
        m_ui32Flags &= ~(kPlaying | kPaused);
    }
    // Unlike Play and Stop, this runs the base class's own code after logging the call.
    void Resume() override {
        m_Calls.push_back("Resume");
        CKVideo::Resume();
    }
    FrameFile* m_pFile = nullptr;
    std::vector<std::string> m_Calls;
};

// Adds one owned message object for each entry of the page's message table, so a test can raise a
// flag by its index.
class MenuPageFrameTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        for (auto& pMessage : m_aMessages) pMessage = std::make_unique<CKFlashMessageIn>();
        // The page gets plain pointers while the fixture keeps ownership. Entry i of the table is
        // message i, so raising m_aMessages[i] sets flag i.
        for (uint8_t i = 0; i < TestPage::kMessages; ++i) m_Page.m_apMessages[i] = m_aMessages[i].get();
    }
    // Goes through the page's real message handler and also checks that it answers 0, the value
    // for a consumed message. Effects tied to the message itself happen in this call, while the
    // flags are looked at by the next Frame().
    void Raise(CKFlashElementBase* a_pElement) {
        EXPECT_EQ(m_Page.HandleMessage(CKMenuBase::kMsgMessageIn, a_pElement), 0);
    }
    void Raise(uint8_t a_ui8Message) { Raise(m_aMessages[a_ui8Message].get()); }
    // Builds the whole expected table, with 1 at the given indices and 0 elsewhere, so a
    // comparison also catches a flag that was raised by mistake.
    std::vector<uint8_t> Flags(std::initializer_list<uint8_t> a_Set) {
        std::vector<uint8_t> flags(TestPage::kMessages, 0);
        for (uint8_t i : a_Set) flags[i] = 1;
        return flags;
    }

    std::unique_ptr<CKFlashMessageIn> m_aMessages[TestPage::kMessages];
};

TEST_F(MenuPageFrameTest, OnlyTheMovieMessageIsConsumed) {
    // Another message number is answered with 1, not consumed, even though the element passed with
    // it is in the table.
    EXPECT_EQ(m_Page.HandleMessage(0x2301, m_aMessages[0].get()), 1);
    // A message naming nothing raises no flag, though the table has empty entries.
    m_Page.m_apMessages[2] = nullptr;
    EXPECT_EQ(m_Page.HandleMessage(CKMenuBase::kMsgMessageIn, nullptr), 0);
    EXPECT_EQ(m_Page.m_aui8Flags[2], 0);
    Raise(1);
    EXPECT_EQ(m_Page.m_aui8Flags[1], 1);
}

// Three frames are followed through m_Seen, which records what the page saw in each: the hold
// frame, a quiet frame, and the commit frame that brings message 6 back.
TEST_F(MenuPageFrameTest, AMessageHeldBackWithTheHoldFlagIsDeliveredOnTheCommitFrameAfterTheNextMenu) {
    // A page without widgets: no input, but its messages work.
    OpenPage();
    m_Page.m_Seen.clear();
    // Asking for the next menu presses the page's first element in the movie.
    Element leave;
    leave.m_pMovie = &m_Movie;
    leave.m_i32Label = 7;
    m_Page.m_apElements[0] = &leave;
    auto* pPlayer = static_cast<IdlePlayer*>(m_Movie.GetPlayer());
    // Presses logged while the page opened are dropped, so the comparison below sees only the one
    // made by SetNextMenu: label 7, taken from the first element.
    pPlayer->m_Pressed.clear();
    m_Page.SetNextMenu(9);
    EXPECT_EQ(pPlayer->m_Pressed, std::vector<int32_t>{7});
    EXPECT_EQ(m_Page.m_ui8NextMenu, 9);

    // Both are raised before the same frame. The hold flag gets through alone, and message 6 stays
    // pending across the quiet frame until the commit flag comes.
    Raise(6);
    Raise(CKMenuBase::kHoldFlag);
    Frame();
    ASSERT_EQ(m_Page.m_Seen.size(), 1u);
    EXPECT_EQ(m_Page.m_Seen[0].flags, Flags({CKMenuBase::kHoldFlag})) << "message 6 waits";
    EXPECT_TRUE(m_Game.m_NextMenus.empty());

    Frame();
    EXPECT_EQ(m_Page.m_Seen[1].flags, Flags({})) << "flags last one frame";

    Raise(CKMenuBase::kCommitFlag);
    Frame();
    EXPECT_EQ(m_Page.m_Seen[2].flags, Flags({CKMenuBase::kCommitFlag, 6}));
    EXPECT_EQ(m_Page.m_Seen[2].nextMenus, std::vector<uint8_t>{9}) << "the next menu is handed over first";
    EXPECT_EQ(m_Page.m_ui8PendingFlag, CKMenuBase::kNone);

    // A commit without a requested next menu hands nothing over.
    m_Game.m_NextMenus.clear();
    // The request is taken back by hand, so this commit surely starts without one and the list
    // cleared above has to stay empty.
    m_Page.m_ui32Flags &= ~CKMenuBase::FLAG_NEXT_MENU;
    Raise(CKMenuBase::kCommitFlag);
    Frame();
    EXPECT_TRUE(m_Game.m_NextMenus.empty());
}

TEST_F(MenuPageFrameTest, TheCloseFlagClosesThePageItsWidgetsAndThePointers) {
    ButtonLayout layout;
    layout.rect[2] = layout.rect[3] = 1.0f;
    AddButton(layout);
    GiveWidgets();
    m_Game.m_aFresh[0] = {0.5f, 0.5f};
    OpenPage(6);
    // These checks make sure that the movie is open and the first pointer shown beforehand;
    // otherwise the expectations after the close could pass without anything having been closed.
    ASSERT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_OPEN);
    ASSERT_TRUE(m_Game.m_aSprites[0].IsVisible());
    // The second pointer is shown by hand, so that closing is seen to hide both and not just the
    // one that opening the page brought up.
    m_Game.m_aSprites[1].Show();

    Raise(CKMenuBase::kCloseFlag);
    Frame();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);
    EXPECT_FALSE(m_Buttons[0]->IsLive());
    EXPECT_FALSE(m_Labels[0]->IsVisible()) << "the button hides its label";
    EXPECT_FALSE(m_Game.m_aSprites[0].IsVisible());
    EXPECT_FALSE(m_Game.m_aSprites[1].IsVisible());
}

TEST_F(MenuPageFrameTest, AHighlightShowsOnItsMessageAndGoesByItselfOrOnItsHideMessageButNotInAModalFrame) {
    Particles node;
    CKFlashMessageIn show, hide;
    // The entry has no hot spot, lasts 0.5 seconds and starts with the idle end time, which marks
    // a highlight that is not running.
    m_Page.m_aHighlights.Append({nullptr, &node, &show, &hide, 0.5f, CKMenuBase::kIdleTime});
    OpenPage();

    // The node is switched on while the message is handled, before any frame runs. Frames are
    // needed only to let the time run out: it still emits after the third and is off after the
    // fourth.
    Raise(&show);
    EXPECT_TRUE(node.m_bVisible);
    EXPECT_TRUE(node.m_bEmitting);
    for (int i = 0; i < 3; ++i) {
        Frame();
        ASSERT_TRUE(node.m_bEmitting) << "frame " << i;
    }
    Frame();
    EXPECT_FALSE(node.m_bEmitting) << "half a second later";
    EXPECT_EQ(m_Page.m_aHighlights[0].m_fEndTime, CKMenuBase::kIdleTime);

    Raise(&show);
    Frame();
    Raise(&hide);
    EXPECT_FALSE(node.m_bEmitting) << "the hide message switches it off at once";

    m_Game.m_bModal = true;
    // The end time must be idle again before the show message is raised in the modal frame.
    // Otherwise the check that it stays idle could not tell an ignored message from a leftover
    // time.
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(m_Page.m_aHighlights[0].m_fEndTime, CKMenuBase::kIdleTime);
    Raise(&show);
    EXPECT_FALSE(node.m_bEmitting);
    EXPECT_EQ(m_Page.m_aHighlights[0].m_fEndTime, CKMenuBase::kIdleTime);
    m_Game.m_bModal = false;

    // An off-screen hot spot keeps it off; a held movie switches it off.
    CFlashHotSpot hotSpot;
    m_Page.m_aHighlights[0].m_pHotSpot = &hotSpot;
    Raise(&show);
    EXPECT_FALSE(node.m_bEmitting);
    hotSpot.m_bOnScreen = 1;
    Raise(&show);
    EXPECT_TRUE(node.m_bEmitting);
    // Holding the movie does not have to reach the node at once; the frame that follows switches
    // it off.
    EXPECT_TRUE(m_Page.SetMovieShown(false));
    Frame();
    EXPECT_FALSE(node.m_bEmitting);
}

TEST_F(MenuPageFrameTest, AVideoCueHoldsTheMovieInTransitionUntilTheMenuVideoReachesItsFrame) {
    MenuVideo video;
    CKVideoSegment segment;
    segment.m_pVideo = &video;
    segment.m_i32StartFrame = 12;
    segment.m_ui8Ready = 1;
    CKFlashMessageIn cue;
    m_Game.m_pMenuVideo = &video;
    // The cue ties the message to the segment and to frame 40. The start frame 12 belongs to the
    // segment and is what Play receives.
    m_Page.m_aVideoCues.Append({&cue, &segment, 40});
    OpenPage();

    Raise(&cue);
    EXPECT_EQ(video.m_Calls, std::vector<std::string>{"Play 12"});
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION);
    // Frame 30 is short of 40, so the movie has to stay in transition. The pause is set by hand to
    // show that waiting also gets a stopped picture moving again, as the target would otherwise
    // never be reached.
    video.m_pFile->m_ui32Frame = 30;
    video.m_ui32Flags |= CKVideo::kPaused;
    Frame();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION);
    EXPECT_EQ(video.m_Calls.back(), "Resume") << "a paused video is resumed toward the frame";
    video.m_pFile->m_ui32Frame = 40;
    Frame();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_OPEN);
    // A resume frame of -1 means that no cue is being waited for.
    EXPECT_EQ(m_Page.m_i32ResumeFrame, -1);
    // The video still points at the segment, which was declared later and is therefore destroyed
    // first. Stopping here makes it let go while both exist.
    video.Stop();
}

TEST_F(MenuPageFrameTest, ATransitionRemembersAndReplaysTheMenuVideosSegment) {
    MenuVideo video;
    CKVideoSegment segment;
    segment.m_pVideo = &video;
    segment.m_ui8Ready = 1;
    m_Game.m_pMenuVideo = &video;
    OpenPage();
    ASSERT_EQ(segment.Play(CKVideoSegment::kModeDefault), 1);

    // With true, the video is stopped as well. Stopping clears the video's own segment pointer, so
    // the page has to keep the segment itself for EndTransition to play it again.
    m_Page.BeginTransition(true);
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION);
    EXPECT_EQ(m_Page.m_pSavedSegment, &segment);
    EXPECT_FALSE(video.m_ui32Flags & CKVideo::kPlaying);
    m_Page.EndTransition();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_OPEN);
    EXPECT_EQ(video.m_pSegment, &segment) << "played again";

    // Without stopping, nothing is remembered; a closed movie takes no transition.
    m_Page.BeginTransition(false);
    EXPECT_EQ(m_Page.m_pSavedSegment, nullptr);
    m_Page.EndTransition();
    m_Page.Close();
    m_Page.BeginTransition(false);
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);
    video.Stop();
}

// The answer is true only when the call changes the held flag: the first hold and the first
// release give true, while repeating either gives false, as does a movie that is not open.
TEST_F(MenuPageFrameTest, HoldingTheMovieAnswersWhetherItChanged) {
    EXPECT_FALSE(m_Page.SetMovieShown(false)) << "only an open movie";
    OpenPage();
    EXPECT_TRUE(m_Page.SetMovieShown(false));
    EXPECT_TRUE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_HELD);
    EXPECT_FALSE(m_Page.SetMovieShown(false));
    EXPECT_TRUE(m_Page.SetMovieShown(true));
    EXPECT_FALSE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_HELD);
    EXPECT_FALSE(m_Page.SetMovieShown(true));
}

TEST_F(MenuPageFrameTest, ANodeWithoutAmplitudeOrFrequencyStaysUnrotatedAtItsPlaceButIsScaled) {
    struct Case {
        const char* name;
        CVector3 amplitude, frequency;
    } cases[] = {
        {"no amplitude", {0, 0, 0}, {1, 2, 3}},
        {"no frequency", {30, 0, 10}, {0, 0, 0}},
    };
    OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSGLeaf node;
        CMatrix* pMatrix = node.GetModellingMatrix();
        const CVector3 axis{0.0f, 1.0f, 0.0f};
        // The node starts out turned by 45 degrees, so the expected zeros in m_Right.z and m_At.x
        // show that the frame put the unrotated axes back instead of merely adding no rotation.
        node.SetRotation(&axis, 45.0f);
        pMatrix->m_Pos = {1.0f, 2.0f, 3.0f};
        CKMenuNodeAnim anim{};
        anim.m_pNode = &node;
        anim.m_vAmplitude = c.amplitude;
        anim.m_vFrequency = c.frequency;
        anim.m_SpeedApproach = {1.0f, 1.0f, 1.0f};
        anim.m_ScaleApproach = {1.0f, 1.0f, 1.0f};
        // The base scale 2 with a scale approach resting at 1 gives axes of length 2. The
        // unrotated m_At points along negative z, hence -2 below, and the position is not scaled.
        anim.m_fBaseScale = 2.0f;
        FreeArrayStorage(m_Page.m_aNodeAnims);
        m_Page.m_aNodeAnims.m_ui32Count = 0;
        m_Page.m_aNodeAnims.Append(anim);
        Frame();
        EXPECT_FLOAT_EQ(pMatrix->m_Right.x, 2.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_Right.z, 0.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_Up.y, 2.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_At.z, -2.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_At.x, 0.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_Pos.y, 2.0f);
        EXPECT_FLOAT_EQ(pMatrix->m_Pos.z, 3.0f);
        EXPECT_FALSE(pMatrix->m_ui32Flags & CMatrix::kFlagIdentity);
        // The entry points at this pass's node, which ends with the loop body. Emptying the array
        // here keeps the page from holding a dangling pointer, and the count has to be set apart
        // from freeing the storage.
        FreeArrayStorage(m_Page.m_aNodeAnims);
        m_Page.m_aNodeAnims.m_ui32Count = 0;
    }
}

TEST_F(MenuPageFrameTest, ANodePulseClimbsToItsPeakAndReturnsWhileAnOffScreenOneIsLeftAlone) {
    OpenPage();
    CSGLeaf pulsing, hidden;
    CFlashHotSpot offScreen;  // its on-screen byte is 0
    CKMenuNodeAnim anim{};
    anim.m_pNode = &pulsing;
    anim.m_SpeedApproach = {1.0f, 1.0f, 1.0f};
    anim.m_fScalePeak = 3.0f;
    // The values are target 3, speed 8 and current value 1. The scale moves by 1 a frame, so a
    // frame lasts 0.125 seconds: 2, then 3 at the peak, where the target turns back to 1, then 2,
    // 1, and it rests at 1.
    anim.m_ScaleApproach = {3.0f, 8.0f, 1.0f};  // a page starts the pulse by its target
    anim.m_fBaseScale = 1.0f;
    m_Page.m_aNodeAnims.Append(anim);
    // The second entry carries the same pulse and differs only in its node and hot spot, so the
    // hot spot being off screen is the one reason for its scale to stay 1.
    anim.m_pNode = &hidden;
    anim.m_pHotSpot = &offScreen;
    m_Page.m_aNodeAnims.Append(anim);

    std::vector<float> scales;
    for (int i = 0; i < 5; ++i) {
        // Each frame scales the node's own matrix: start from the unit one.
        pulsing.GetModellingMatrix()->SetIdentity();
        Frame();
        scales.push_back(pulsing.GetModellingMatrix()->m_Right.x);
    }
    EXPECT_EQ(scales, (std::vector<float>{2.0f, 3.0f, 2.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(hidden.GetModellingMatrix()->m_Right.x, 1.0f) << "never scaled";
}

TEST_F(MenuPageFrameTest, ASpritePulseScalesByItsFirstApproachAndEndsWhenBothArrive) {
    OpenPage();
    Sprite sprite;
    CKMenuSpriteAnim anim{};
    anim.m_pObject2d = &sprite;
    anim.m_fBaseScale = 1.0f;
    // A started pulse: both values at their peaks, both targets 1.
    anim.m_bPulse = 1;
    // Target, speed and current value again. At speed 2 each frame takes off 0.25: the first runs
    // 1.75, 1.5, 1.25, 1, while the second arrives at 1 after two frames. The pulse therefore ends
    // on the fourth frame, and the sprite's scale follows the first value throughout.
    anim.m_FirstApproach = {1.0f, 2.0f, 2.0f};
    anim.m_SecondApproach = {1.0f, 2.0f, 1.5f};
    m_Page.m_aSpriteAnims.Append(anim);
    std::vector<float> scales;
    for (int i = 0; i < 4; ++i) {
        Frame();
        scales.push_back(sprite.m_afScale[0]);
    }
    EXPECT_EQ(scales, (std::vector<float>{1.75f, 1.5f, 1.25f, 1.0f}));
    EXPECT_EQ(m_Page.m_aSpriteAnims[0].m_bPulse, 0);

    // A wobble with a negative amplitude gives the scale's size, not its sign.
    m_Page.m_aSpriteAnims[0].m_bWobble = 1;
    m_Page.m_aSpriteAnims[0].m_vAmplitude = {-3.0f, 0.0f};
    // A frequency of 0 in x keeps the elapsed time out of the result, leaving only the phase. The
    // phase is subtracted, so -pi/2 gives sin(pi/2) = 1 and -3 + 1 = -2, whose size is 2; adding
    // the phase would give 4.
    m_Page.m_aSpriteAnims[0].m_vFrequency = {0.0f, 1.0f};
    m_Page.m_aSpriteAnims[0].m_vPhase = {-1.5707964f, 0.0f};
    Frame();
    EXPECT_FLOAT_EQ(sprite.m_afScale[0], 2.0f) << "|-3 x sin(pi / 2) + 1|";
}

TEST_F(MenuPageFrameTest, AMarkerRecordQueuesTheFirst64PositionsItCollectsFromTheEndOfItsList) {
    Particles node;
    std::vector<std::unique_ptr<Element>> elements;
    for (int j = 0; j < 70; ++j) {
        elements.push_back(std::make_unique<Element>());
        elements.back()->m_bOnScreen = true;
        // Each element's x tells its slot, 0.01 times the index, so the queued points show which
        // slots were read and in which order.
        elements.back()->m_afPosition[0] = 0.01f * static_cast<float>(j);
        elements.back()->m_afPosition[1] = 0.5f;
        m_Page.m_apMarkerElements[j] = elements.back().get();
    }
    m_Page.m_aRecords[0].m_pNode = &node;
    // Slots 0 to 67 are fixed and 68 and 69 are refilled for each frame. All 70 are on screen, six
    // more than the queue takes.
    m_Page.m_aRecords[0].m_ui32FixedCount = 68;
    m_Page.m_aRecords[0].m_ui32SlotCount = 70;
    m_Page.m_aRecords[0].m_bClearEachFrame = 1;
    m_Page.m_bWithOffsets = true;
    m_Page.m_aOffsets[69] = {0.0f, 0.25f};
    OpenPage(0);
    Frame();

    // Collecting runs from slot 69 down, so point k comes from slot 69 - k: the first has x 0.69,
    // the last 0.06, and slots 0 to 5 find no room.
    ASSERT_EQ(node.m_Points.size(), 64u);
    for (int k = 0; k < 64; ++k) {
        ASSERT_FLOAT_EQ(node.m_Points[k].point.x, 0.01f * static_cast<float>(69 - k)) << k;
        ASSERT_FLOAT_EQ(node.m_Points[k].point.z, 0.0f);
    }
    // Slot 69 is the only one with an offset: 0.5 + 0.25 = 0.75. The next point, from slot 68,
    // keeps 0.5.
    EXPECT_FLOAT_EQ(node.m_Points[0].point.y, 0.75f) << "the entry's offset";
    EXPECT_FLOAT_EQ(node.m_Points[1].point.y, 0.5f);
    EXPECT_TRUE(node.m_bEmitting);
    EXPECT_TRUE(node.m_bVisible);
    // Cleared each frame: the entries from the fixed count on, and every offset.
    EXPECT_EQ(m_Page.m_apMarkerElements[67], elements[67].get());
    EXPECT_EQ(m_Page.m_apMarkerElements[68], nullptr);
    EXPECT_EQ(m_Page.m_apMarkerElements[69], nullptr);
    EXPECT_FLOAT_EQ(m_Page.m_aOffsets[69].y, 0.0f);

    // An empty queue stops the emission; a held movie hides the node.
    node.m_Points.clear();
    node.m_ui32Held = 0;
    // Only the 68 fixed elements need to leave the screen, since the frame before has already
    // emptied the last two slots.
    for (int j = 0; j < 68; ++j) elements[j]->m_bOnScreen = false;
    Frame();
    EXPECT_FALSE(node.m_bEmitting);
    m_Page.SetMovieShown(false);
    // One element is back on screen, so there would be a point to queue; the node can stay off
    // only because the movie is held.
    elements[0]->m_bOnScreen = true;
    Frame();
    EXPECT_FALSE(node.m_bEmitting);
    EXPECT_FALSE(node.m_bVisible);
}

TEST_F(MenuPageFrameTest, ResettingHidesTheLinkedObjectsOfEveryKindAndTheAnimatedNodes) {
    Particles particles;
    CSGLeaf leaf, animated;
    Sprite sprite;
    sprite.Show();
    // The objects start out shown, so the checks below see a change and not just their initial
    // state.
    particles.m_bVisible = particles.m_bEmitting = true;
    CKMenuNodeAnim anim{};
    anim.m_pNode = &animated;
    anim.m_fPhaseTime = 4.0f;
    anim.m_ScaleApproach = {3.0f, 1.0f, 2.0f};
    m_Page.m_aNodeAnims.Append(anim);
    m_Page.m_aui8Selected[1] = 3;
    m_Page.m_ui32Flags |= CKMenuBase::FLAG_NEXT_MENU | CKMenuBase::FLAG_VALIDATE_LATCH | CKMenuBase::FLAG_INPUT_LOCKED;

    // The list type is spelled out because the three addresses have different types, from which no
    // common one is deduced. One link is pointed at each object in turn, and each kind is put away
    // its own way: particles stop and hide, a leaf freezes, a sprite hides.
    for (CKObject* pSecond : std::initializer_list<CKObject*>{&particles, &leaf, &sprite}) {
        m_Page.m_aLinks[0].m_pSecond = pSecond;
        m_Page.ResetElements();
    }
    EXPECT_FALSE(particles.m_bVisible);
    EXPECT_FALSE(particles.m_bEmitting);
    EXPECT_TRUE(leaf.IsFrozen());
    EXPECT_FALSE(sprite.IsVisible());
    EXPECT_TRUE(animated.IsFrozen());
    EXPECT_EQ(m_Page.m_aNodeAnims[0].m_fPhaseTime, 0.0f);
    // The target is the first value of the approach, 3 before the reset. Back at 1, no pulse is
    // left under way.
    EXPECT_EQ(m_Page.m_aNodeAnims[0].m_ScaleApproach.m_fTarget, 1.0f);
    EXPECT_EQ(m_Page.m_aui8Selected[1], 0);
    // Of the five lowest flag bits only visible and running may remain, so the three set above
    // must all be gone.
    EXPECT_EQ(m_Page.m_ui32Flags & 0x1Fu, CKMenuBase::FLAG_VISIBLE | CKMenuBase::FLAG_RUNNING);
}

TEST_F(MenuPageFrameTest, WithoutALoadedMovieTheFrameOnlyAnswersTheResult) {
    CKFlashUI unloaded;
    // A movie object that is there but not loaded is a different case from the null pointer
    // further down: here neither the opening frame nor Reopen may touch the widgets.
    m_Page.m_pFlashUI = &unloaded;
    AddButton(ButtonLayout{});
    GiveWidgets();
    EXPECT_EQ(m_Page.OnFrame(CKMenuBase::FRAME_OPEN, 0), 42);
    EXPECT_EQ(State(0), CKInterfaceWidget::kNoState) << "not opened";
    m_Page.Reopen();
    EXPECT_EQ(State(0), CKInterfaceWidget::kNoState);

    // Without any movie, Open still opens the widgets.
    m_Page.m_pFlashUI = nullptr;
    m_Page.Open();
    EXPECT_EQ(State(0), CKInterfaceButton::STATE_SELECTED);
    // Opening without a movie also starts the delay before input is taken, just as it selects the
    // button.
    EXPECT_EQ(m_Page.m_fInputDelay, CKMenuBase::kOpenInputDelay);
}

TEST_F(MenuPageFrameTest, ClearingClosesAndEmptiesTheMarkerSlotsPastTheFixedOnes) {
    Element kept, dropped;
    // One fixed slot out of two: slot 0 has to survive Clear and slot 1 has to be emptied.
    m_Page.m_aRecords[0].m_ui32FixedCount = 1;
    m_Page.m_aRecords[0].m_ui32SlotCount = 2;
    m_Page.m_apMarkerElements[0] = &kept;
    m_Page.m_apMarkerElements[1] = &dropped;
    OpenPage();
    m_Page.m_ui32Flags |= CKMenuBase::FLAG_NEXT_MENU | CKMenuBase::FLAG_INPUT_LOCKED;
    m_Page.Clear();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);
    EXPECT_EQ(m_Page.m_apMarkerElements[0], &kept);
    EXPECT_EQ(m_Page.m_apMarkerElements[1], nullptr);
    // The mask leaves out the lowest bit, so this says nothing about that flag; the next-menu and
    // input-lock flags set above must be cleared.
    EXPECT_EQ(m_Page.m_ui32Flags & 0x1Eu, 0u);
}

}  // namespace
}  // namespace pagetest
