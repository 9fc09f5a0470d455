// The two-dimensional animation player over animations read from chunks built byte by
// byte: labels, playback in time, interpolation, visibility, buttons, message lists and
// the message queue's bounds.
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TwoDTestStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

// Drives the animation player over records read from generated chunks and checks the scene and the
// messages it produces. The helpers assemble a MaestroSpec, and Make turns it into bytes, reads
// them back and puts a player over the record. Tests then move time with Advance or queue messages
// with Post and PressButtonLabel, but the scene changes from key frames when ApplyVisibleKeyframes
// runs and queued messages act when ProcessMessages runs. Record notes each message before passing
// it on to the player. The queue capacity is a global setting that applies to players made later,
// so the fixture restores it after each test.
constexpr uint32_t kNone = UINT32_MAX;

// What a recording handler saw: the message and the key frame animation 0 was on.
struct Seen {
    int32_t m_i32Animation;
    uint32_t m_ui32Type;
    uint32_t m_ui32Value;
    int32_t m_i32Key;
    // Member-wise equality lets a test compare a whole vector of recorded messages with one
    // expectation.
    bool operator==(const Seen&) const = default;
};
// GoogleTest finds this overload by argument type and uses it to print readable records when a
// comparison fails.
void PrintTo(const Seen& a_Seen, std::ostream* a_pOut) {
    *a_pOut << "{anim " << a_Seen.m_i32Animation << ", type " << a_Seen.m_ui32Type << ", value " << a_Seen.m_ui32Value
            << ", key " << a_Seen.m_i32Key << "}";
}

// Passed to the player as the handler's user pointer, so it must outlive message processing. The
// record pointer is borrowed and has to be set before the first message, because Record reads
// through it.
struct Recorder {
    Maestro2d* m_pMaestro = nullptr;
    std::vector<Seen> m_Seen;
};

// The current key frame is noted before DefaultHandle runs, so a message that moves the animation
// is recorded with the frame it came from. The default result is returned unchanged, so
// ProcessMessages reports the same success or failure as without the recorder. It reads animation
// 0 whatever animation the message was for, so the record needs at least one animation.
bool Record(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage, void* a_pUser) {
    Recorder* pRecorder = static_cast<Recorder*>(a_pUser);
    pRecorder->m_Seen.push_back(Seen{a_i32Animation, a_pMessage->m_ui32Type, a_pMessage->m_ui32Value,
                                     pRecorder->m_pMaestro->m_Animations[0].m_Keys.m_i32Current});
    return a_pPlayer->DefaultHandle(a_i32Animation, a_pMessage);
}

// A target of -1 addresses the animation the message is posted to; any other target is a label
// index, resolved when the message is handled.
Message2d Message(uint32_t a_ui32Type, int32_t a_i32Target = -1, uint32_t a_ui32Value = 0) {
    Message2d message;
    message.m_ui32Type = a_ui32Type;
    message.m_i32Target = a_i32Target;
    message.m_ui32Value = a_ui32Value;
    return message;
}

ObjectSpec PathObject(int32_t a_i32Depth = 0) {
    ObjectSpec path;
    path.m_ui32Kind = 3;
    path.m_i32Depth = a_i32Depth;
    return path;
}

// A scene of n path children at depths 0, 1, 2...
ObjectSpec Paths(uint32_t a_ui32Count) {
    ObjectSpec scene;
    // Rising depths give each child a distinct place, so the starting draw order follows the child
    // order.
    for (uint32_t i = 0; i < a_ui32Count; ++i) scene.m_Children.push_back(PathObject(int32_t(i)));
    return scene;
}

ChangeSpec Move(uint32_t a_ui32Object, float a_fX) {
    ChangeSpec change;
    // Only the matrix flag is set, so a key frame with this change leaves colours, visibility and
    // depth alone. Tests that want more add flags to the result.
    change.m_ui32Flags = KEYFRAME2D_MATRIX;
    change.m_ui32Object = a_ui32Object;
    change.m_fX = a_fX;
    return change;
}

KeyframeSpec Key(float a_fTime, std::vector<ChangeSpec> a_Changes = {}) { return KeyframeSpec{a_fTime, std::move(a_Changes)}; }

AnimationSpec OnScene(std::vector<KeyframeSpec> a_Keys, std::vector<EntrySpec> a_Entries = {}) {
    // The two -1 values are the parent animation and the child index; together they attach the
    // animation to the scene itself and not to one of its objects.
    return AnimationSpec{std::move(a_Entries), -1, -1, std::move(a_Keys)};
}

class Kit2dPlayerTest : public KitReadTest {
protected:
    void TearDown() override {
        for (Kit2dPlayer* pPlayer : m_Players) Kit2dPlayerDestroy(pPlayer);
        // Tests that shrink the queue would otherwise pass the small size on to players made by
        // later tests.
        Kit2dPlayerSetQueueCapacity(256);
        KitReadTest::TearDown();
    }
    // Reads the animation and puts a player over it; the record stays readable in m_pMaestro.
    Kit2dPlayer* Make(const MaestroSpec& a_Spec) {
        if (!OpenAt(MaestroChunk(a_Spec), CHUNK_MAESTRO2D)) return nullptr;
        // Both this pointer and the recorder's are replaced by each call, so after two calls
        // Child, Keys and Record look at the second record while the first player keeps working on
        // its own.
        m_pMaestro = MaestroStreamRead(nullptr, m_pStream);
        if (!m_pMaestro) return nullptr;
        Kit2dPlayer* pPlayer = Kit2dPlayerCreate(m_pMaestro);
        // The fixture owns the players made here and destroys them in TearDown; tests must not
        // destroy them as well.
        if (pPlayer) m_Players.push_back(pPlayer);
        m_Recorder.m_pMaestro = m_pMaestro;
        return pPlayer;
    }
    // Gives direct access to the live object the player writes to. The index is not checked and
    // the record must have a scene.
    Graphic2d& Child(uint32_t a_ui32Index) { return m_pMaestro->m_pScene->m_pChildren[a_ui32Index]; }
    const KeyframeList2d& Keys(uint32_t a_ui32Animation) { return m_pMaestro->m_Animations[a_ui32Animation].m_Keys; }
    static bool Visible(const Graphic2d& a_Object) { return a_Object.m_ui32Flags & GRAPHIC2D_VISIBLE; }

    std::vector<Kit2dPlayer*> m_Players;
    Maestro2d* m_pMaestro = nullptr;
    Recorder m_Recorder;
};

TEST_F(Kit2dPlayerTest, LabelsAreFoundByKindAndExactName) {
    MaestroSpec spec;
    // Label lookup needs no scene, so the record is read without one.
    spec.m_bScene = false;
    // "menu" appears under two kinds, so the name alone cannot settle a lookup. The last label has
    // an empty name, and searching for an empty name still finds nothing.
    spec.m_Labels = {{"menu", LABEL2D_ANIMATION, 0}, {"menu", LABEL2D_BUTTON, 2}, {"go", LABEL2D_BUTTON, 1},
                     {"http", LABEL2D_URL, 42}, {"", LABEL2D_BUTTON, 5}};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    struct Case {
        uint32_t m_ui32Kind;
        const char* m_szName;
        int32_t m_i32Label;
    };
    // The expected number is the label's index in the table, not its value. "men" and "menus" rule
    // out prefix matches in both directions, and "go" as a URL rules out matching by name alone.
    for (const Case& test : std::vector<Case>{{LABEL2D_ANIMATION, "menu", 0},
                                              {LABEL2D_BUTTON, "menu", 1},
                                              {LABEL2D_BUTTON, "go", 2},
                                              {LABEL2D_URL, "http", 3},
                                              {LABEL2D_URL, "go", -1},
                                              {LABEL2D_BUTTON, "men", -1},
                                              {LABEL2D_BUTTON, "menus", -1},
                                              {LABEL2D_BUTTON, "", -1},
                                              {LABEL2D_BUTTON, nullptr, -1}}) {
        SCOPED_TRACE(std::to_string(test.m_ui32Kind) + " " + (test.m_szName ? test.m_szName : "(null)"));
        EXPECT_EQ(pPlayer->FindLabel(test.m_ui32Kind, test.m_szName), test.m_i32Label);
    }
    // Label 1 is the button "menu", whose stored value is 2.
    EXPECT_EQ(pPlayer->GetLabelValue(1), 2);
    EXPECT_EQ(pPlayer->GetLabelValue(3), 42);
    // The table has five labels, so 5 is the first index past it.
    EXPECT_EQ(pPlayer->GetLabelValue(5), -1);
    EXPECT_EQ(pPlayer->GetLabelValue(-1), -1);
}

TEST_F(Kit2dPlayerTest, PlayingAnimationsAdvanceAndLoop) {
    MaestroSpec spec;
    spec.m_Scene = Paths(2);
    // Animation 0 moves child 0 to 0, 10, 20 at times 0, 1, 2; animation 1 has one key frame.
    spec.m_Animations = {OnScene({Key(0.0f, {Move(0, 0)}), Key(1.0f, {Move(0, 10)}), Key(2.0f, {Move(0, 20)})}),
                         OnScene({Key(0.5f, {Move(1, 7)})})};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    struct Step {
        float m_fAdvance;
        float m_fPosition;
        int32_t m_i32Key;
        float m_fX;
    };
    // The list ends at time 2, and landing exactly on 2.0 stays on the last key frame. A further
    // 0.5 gives 2.5, which wraps to 0.5. From there 3.75 gives 4.25, which goes round twice and
    // leaves 0.25.
    const Step steps[] = {
        {0.5f, 0.5f, 0, 0.0f},  {0.5f, 1.0f, 1, 10.0f},  {0.75f, 1.75f, 1, 10.0f}, {0.25f, 2.0f, 2, 20.0f},
        {0.5f, 0.5f, 0, 0.0f},  // past the end: round again, the overshoot kept
        {3.75f, 0.25f, 0, 0.0f}, {1.0f, 1.25f, 1, 10.0f},
    };
    for (const Step& step : steps) {
        pPlayer->Advance(step.m_fAdvance);
        // Advance moves the position and the current key; the scene object changes here, with the
        // matrix of the current key frame held until the next one is reached.
        pPlayer->ApplyVisibleKeyframes();
        SCOPED_TRACE(step.m_fPosition);
        EXPECT_FLOAT_EQ(Keys(0).m_fPosition, step.m_fPosition);
        EXPECT_EQ(Keys(0).m_i32Current, step.m_i32Key);
        EXPECT_EQ(Child(0).m_Matrix.m_afPos[0], step.m_fX);
        // One key frame stays where it is.
        EXPECT_EQ(Keys(1).m_fPosition, 0.5f);
        EXPECT_EQ(Keys(1).m_i32Current, 0);
    }

    // Stopped, it stays; played again, it goes on.
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_STOP)));
    // Post only queues the message, so the animation is not stopped until this call.
    ASSERT_TRUE(pPlayer->ProcessMessages());
    pPlayer->Advance(0.5f);
    EXPECT_FLOAT_EQ(Keys(0).m_fPosition, 1.25f);
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_PLAY)));
    ASSERT_TRUE(pPlayer->ProcessMessages());
    pPlayer->Advance(0.5f);
    // The stopped half second is not made up for: play resumes from 1.25 and the next 0.5 gives
    // 1.75.
    EXPECT_FLOAT_EQ(Keys(0).m_fPosition, 1.75f);
}

TEST_F(Kit2dPlayerTest, InterpolationBlendsMatricesAndColoursButNotShowOrDepth) {
    MaestroSpec spec;
    spec.m_Scene = Paths(2);
    ChangeSpec from = Move(0, 0);
    from.m_ui32Flags |= KEYFRAME2D_COLOUR_ADD | KEYFRAME2D_COLOUR_MUL | KEYFRAME2D_SHOW_DEPTH;
    from.m_i32Depth = 3;
    ChangeSpec to = Move(0, 10);
    // Both key frames carry the same flags, so each part has two ends to blend between.
    to.m_ui32Flags = from.m_ui32Flags;
    to.m_afAdd[0] = 1.0f;
    to.m_afMul[1] = 0.5f;
    to.m_ui32Show = 0;
    to.m_i32Depth = 7;
    // Child 1 moves in the first key frame only: the next one has no matrix for it.
    ChangeSpec onlyShow;
    onlyShow.m_ui32Flags = KEYFRAME2D_SHOW_DEPTH;
    onlyShow.m_ui32Object = 1;
    onlyShow.m_i32Depth = 9;
    spec.m_Animations = {OnScene({Key(0.0f, {from, Move(1, 4)}), Key(2.0f, {to, onlyShow})})};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    pPlayer->SetInterpolation(true);
    struct Step {
        float m_fPosition;
        float m_fX;
        float m_fAddRed;
        float m_fMulGreen;
    };
    // The factor is the position over the two-second span. At 0.5 it is 0.25: x is 2.5, green goes
    // from 1.0 towards 0.5 and reaches 0.875, and added red is 0.25 * 255 = 63.75, since the added
    // colour is kept on a 0 to 255 scale while the file holds 1.0.
    for (const Step& step : {Step{0.5f, 2.5f, 63.75f, 0.875f}, Step{1.0f, 5.0f, 127.5f, 0.75f}, Step{1.5f, 7.5f, 191.25f, 0.625f}}) {
        SCOPED_TRACE(step.m_fPosition);
        // Advance takes a step and not a position, so the difference from where the animation
        // stands is passed.
        pPlayer->Advance(step.m_fPosition - Keys(0).m_fPosition);
        pPlayer->ApplyVisibleKeyframes();
        EXPECT_FLOAT_EQ(Child(0).m_Matrix.m_afPos[0], step.m_fX);
        EXPECT_FLOAT_EQ(Child(0).m_afColourAdd[0], step.m_fAddRed);
        EXPECT_FLOAT_EQ(Child(0).m_afColourMul[1], step.m_fMulGreen);
        EXPECT_TRUE(Visible(Child(0)));
        // Show and depth do not blend: they stay at the first key frame's values until the second
        // is reached.
        EXPECT_EQ(Child(0).m_i32Depth, 3);
        // The first key frame gives child 1 no depth, so it keeps the 1 that Paths gave it.
        EXPECT_EQ(Child(1).m_i32Depth, 1);
        EXPECT_EQ(Child(1).m_Matrix.m_afPos[0], 4.0f);
    }

    // Without interpolation the current key frame is applied as it is.
    pPlayer->SetInterpolation(false);
    pPlayer->ApplyVisibleKeyframes();
    // The position is still 1.5, but the current key frame is the first, whose x is 0.
    EXPECT_EQ(Child(0).m_Matrix.m_afPos[0], 0.0f);
    EXPECT_EQ(Child(0).m_afColourMul[1], 1.0f);

    // Reaching the second key frame: its show and depth, the scene drawn in the new order.
    pPlayer->Advance(0.5f);
    pPlayer->ApplyVisibleKeyframes();
    EXPECT_EQ(Keys(0).m_i32Current, 1);
    EXPECT_EQ(Child(0).m_Matrix.m_afPos[0], 10.0f);
    EXPECT_FALSE(Visible(Child(0)));
    EXPECT_EQ(Child(0).m_i32Depth, 7);
    // Depths are now 7 for child 0 and 9 for child 1, and the lower depth comes first in the
    // order. With the earlier 3 and 1, child 0 was the deeper of the two.
    EXPECT_EQ(m_pMaestro->m_pScene->m_pOrder[0].m_ui32Child, 0u);
    EXPECT_EQ(m_pMaestro->m_pScene->m_pOrder[1].m_ui32Child, 1u);
}

TEST_F(Kit2dPlayerTest, AnimationsAreVisibleOnlyUnderVisibleParents) {
    MaestroSpec spec;
    ObjectSpec innermost = Paths(1);
    ObjectSpec inner;
    inner.m_Children = {innermost, PathObject()};
    spec.m_Scene.m_Children = {PathObject(), inner};
    // 0 on the scene, 1 on the scene's child 1, 2 on that one's child 0 (moving its path).
    spec.m_Animations = {OnScene({Key(0.0f)}), AnimationSpec{{}, 0, 1, {Key(0.0f)}},
                         AnimationSpec{{}, 1, 0, {Key(0.0f, {Move(0, 3)})}}};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    Graphic2d* pScene = pPlayer->GetScene();
    Graphic2d* pInner = pPlayer->GetAnimationTarget(1);
    Graphic2d* pInnermost = pPlayer->GetAnimationTarget(2);
    ASSERT_EQ(pInner, &Child(1));
    ASSERT_EQ(pInnermost, &Child(1).m_pChildren[0]);
    EXPECT_EQ(pPlayer->GetAnimationCount(), 3u);

    struct Case {
        bool m_abShown[3];  // scene, inner, innermost
        bool m_abVisible[3];
    };
    // An animation counts as visible when its target and every object above it are shown. In the
    // third case the innermost object has its own flag set, yet stays out of sight under a hidden
    // parent.
    const Case cases[] = {
        {{true, false, false}, {true, false, false}},  // child targets start hidden
        {{true, true, false}, {true, true, false}},   {{true, false, true}, {true, false, false}},
        {{true, true, true}, {true, true, true}},     {{false, true, true}, {false, false, false}},
    };
    Graphic2d* apObjects[3] = {pScene, pInner, pInnermost};
    for (const Case& test : cases) {
        // All three flags are set before any check, because each answer depends on the objects
        // above as well.
        for (int i = 0; i < 3; ++i) Graphic2dSetVisible(apObjects[i], test.m_abShown[i]);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(test.m_abShown[0]) + std::to_string(test.m_abShown[1]) +
                         std::to_string(test.m_abShown[2]) + " animation " + std::to_string(i));
            EXPECT_EQ(pPlayer->IsAnimationVisible(i), test.m_abVisible[i]);
        }
    }

    // Key frames and button presses reach only visible animations.
    pPlayer->SetHandler(Record, &m_Recorder);
    Graphic2dSetVisible(pScene, true);
    Graphic2dSetVisible(pInner, false);
    // 9 is a marker the key frame would overwrite with 3, so finding it unchanged proves the
    // hidden animation was skipped.
    pInnermost->m_pChildren[0].m_Matrix.m_afPos[0] = 9.0f;
    pPlayer->ApplyVisibleKeyframes();
    EXPECT_EQ(pInnermost->m_pChildren[0].m_Matrix.m_afPos[0], 9.0f);
    pPlayer->PressButtonLabel(0, kButton2dIdleToPressed);
    pPlayer->ProcessMessages();
    // A press queues one message per visible animation, and with the inner object hidden just
    // animation 0 is left.
    ASSERT_EQ(m_Recorder.m_Seen.size(), 1u);
    EXPECT_EQ(m_Recorder.m_Seen[0].m_i32Animation, 0);

    Graphic2dSetVisible(pInner, true);
    pPlayer->ApplyVisibleKeyframes();
    EXPECT_EQ(pInnermost->m_pChildren[0].m_Matrix.m_afPos[0], 3.0f);
    m_Recorder.m_Seen.clear();
    pPlayer->PressButtonLabel(0, kButton2dIdleToPressed);
    pPlayer->ProcessMessages();
    // With everything shown, each of the three animations gets the press, in table order.
    ASSERT_EQ(m_Recorder.m_Seen.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m_Recorder.m_Seen[size_t(i)].m_i32Animation, i);
}

// A scene whose child 0 is a button (its own children: up, over, down) and child 1 a path;
// animation 0 has the button in its first key frame only. Button 0 runs list 1 when
// pressed (transition bit 7) and nothing for its other transitions.
MaestroSpec ButtonMovie() {
    MaestroSpec spec;
    ObjectSpec button = Paths(3);
    spec.m_Scene.m_Children = {button, PathObject()};
    // Messages refer to labels by index: here 0 is the animation, 1 the button and 2 the URL,
    // whose value is 77.
    spec.m_Labels = {{"anim", LABEL2D_ANIMATION, 0}, {"ok", LABEL2D_BUTTON, 0}, {"done", LABEL2D_URL, 77}};
    spec.m_ui32ValuesPerButton = 8;
    // Each of the eight values belongs to one transition bit and names a message list, with kNone
    // for no list. Only the last slot, bit 7, names one.
    spec.m_Buttons = {ButtonSpec{BUTTON2D_USED, 0, 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, 1}}};
    // Starts are indices into the message table. List 0 begins at the terminator and is empty;
    // list 1 begins at message 1 and runs until the zero message after the stop.
    spec.m_ListStarts = {0, 1};
    spec.m_Messages = {{0},
                       {MESSAGE2D_GET_URL, -1, 2, 0},
                       {MESSAGE2D_GOTO_FRAME, -1, 1, 0},
                       {MESSAGE2D_STOP, -1, 0, 0},
                       {0}};
    // The first entry offers button 0 during key frame 0. The second is empty, so on key frame 1
    // the same press finds no button.
    spec.m_Animations = {OnScene({Key(0.0f), Key(1.0f)}, {EntrySpec{{0}}, EntrySpec{}})};
    return spec;
}

TEST_F(Kit2dPlayerTest, PressingAButtonRunsItsListAndTheUrlReachesTheHandlerInTurn) {
    Kit2dPlayer* pPlayer = Make(ButtonMovie());
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    pPlayer->SetHandler(Record, &m_Recorder);
    int32_t i32Ok = pPlayer->FindLabel(LABEL2D_BUTTON, "ok");
    ASSERT_EQ(i32Ok, 1);

    // Other transitions name no list: the press is seen and does nothing more.
    pPlayer->PressButtonLabel(i32Ok, 0x7F);
    EXPECT_TRUE(pPlayer->ProcessMessages());
    EXPECT_EQ(m_Recorder.m_Seen, (std::vector<Seen>{{0, MESSAGE2D_BUTTON_LABEL, 1, 0}}));

    // Pressed: the get-URL comes with its value while the animation is still on its first
    // key frame, then the list goes on, moves and stops the animation.
    m_Recorder.m_Seen.clear();
    pPlayer->PressButtonLabel(i32Ok, kButton2dIdleToPressed);
    EXPECT_TRUE(pPlayer->ProcessMessages());
    // The values are 1 for the button's label, 2 for the URL's label and 1 for the target key
    // frame. The jump is recorded on key 0 because it has not been carried out yet; the stop after
    // it already sees key 1.
    EXPECT_EQ(m_Recorder.m_Seen, (std::vector<Seen>{{0, MESSAGE2D_BUTTON_LABEL, 1, 0},
                                                    {0, MESSAGE2D_GET_URL, 2, 0},
                                                    {0, MESSAGE2D_GOTO_FRAME, 1, 0},
                                                    {0, MESSAGE2D_STOP, 0, 1}}));
    EXPECT_EQ(pPlayer->GetLabelValue(int32_t(m_Recorder.m_Seen[1].m_ui32Value)), 77);
    // The jump also moved the position to the key frame's time, 1.0.
    EXPECT_EQ(Keys(0).m_fPosition, 1.0f);
    pPlayer->Advance(0.5f);
    EXPECT_EQ(Keys(0).m_fPosition, 1.0f) << "stopped";

    // The second key frame does not offer the button: pressing it runs nothing.
    m_Recorder.m_Seen.clear();
    pPlayer->PressButtonLabel(i32Ok, kButton2dIdleToPressed);
    EXPECT_TRUE(pPlayer->ProcessMessages());
    // The handler still sees the press and processing succeeds: a button that is not offered is
    // not an error.
    EXPECT_EQ(m_Recorder.m_Seen, (std::vector<Seen>{{0, MESSAGE2D_BUTTON_LABEL, 1, 1}}));

    // Without a handler of its own the player handles the get-URL by itself.
    pPlayer->SetHandler(nullptr, nullptr);
    // Going back to key frame 0 is needed because that is the one that offers the button.
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_GOTO_PLAY, -1, 0)));
    ASSERT_TRUE(pPlayer->ProcessMessages());
    pPlayer->PressButtonLabel(i32Ok, kButton2dIdleToPressed);
    EXPECT_TRUE(pPlayer->ProcessMessages());
    // With no handler to pass messages on, the list still ran through to its jump to key frame 1.
    EXPECT_EQ(Keys(0).m_i32Current, 1);
}

TEST_F(Kit2dPlayerTest, EnteringAKeyFrameSetsItsButtonsStates) {
    MaestroSpec spec = ButtonMovie();
    // On entering a key frame that offers the button, these flags put it into a starting state:
    // its "over" child is shown and its "down" child hidden.
    spec.m_Buttons[0].m_ui32Flags = BUTTON2D_USED | BUTTON2D_SHOW_FIRST | BUTTON2D_HIDE_NEXT;
    // The button belongs to the second key frame now.
    spec.m_Animations = {OnScene({Key(0.0f), Key(1.0f)}, {EntrySpec{}, EntrySpec{{0}}})};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    Graphic2d& over = Child(0).m_pChildren[1];
    Graphic2d& down = Child(0).m_pChildren[2];
    // Sets both children to the opposite of what entering the key frame should give, so the later
    // checks cannot pass on leftover state.
    auto undo = [&] {
        Graphic2dSetVisible(&over, false);
        Graphic2dSetVisible(&down, true);
    };
    undo();
    // At 0.5 the second key frame is not reached yet, so the button's children are left alone.
    pPlayer->Advance(0.5f);
    EXPECT_FALSE(Visible(over));
    pPlayer->Advance(0.5f);
    EXPECT_TRUE(Visible(over));
    EXPECT_FALSE(Visible(down));
    // Reached by a jump, the same.
    undo();
    // The animation is already on key frame 1, so it first goes back to 0 to make the second jump
    // a real entry.
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_GOTO_FRAME, -1, 0)));
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_GOTO_FRAME, -1, 1)));
    ASSERT_TRUE(pPlayer->ProcessMessages());
    EXPECT_TRUE(Visible(over));
    EXPECT_FALSE(Visible(down));
    // Now the button can be pressed.
    pPlayer->SetHandler(Record, &m_Recorder);
    pPlayer->PressButtonLabel(1, kButton2dIdleToPressed);
    pPlayer->ProcessMessages();
    // The press itself and the three messages of list 1.
    EXPECT_EQ(m_Recorder.m_Seen.size(), 4u);
}

TEST_F(Kit2dPlayerTest, ListsRunInPlaceForTheAnimationTheyWerePostedTo) {
    MaestroSpec spec;
    spec.m_Scene.m_Children = {Paths(1)};
    spec.m_Labels = {{"child", LABEL2D_ANIMATION, 1}};
    // List 0: hide, run list 1; list 1: show the labelled animation.
    spec.m_ListStarts = {0, 3};
    // The show in list 1 has target 0, a label index: label 0 has value 1, so it acts on animation
    // 1, the one on the scene's child 0.
    spec.m_Messages = {{MESSAGE2D_HIDE, -1, 0, 0}, {MESSAGE2D_RUN_LIST, -1, 1, 0}, {0}, {MESSAGE2D_SHOW, 0, 0, 0}, {0}};
    spec.m_Animations = {OnScene({Key(0.0f)}), AnimationSpec{{}, 0, 0, {Key(0.0f)}}};
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    pPlayer->SetHandler(Record, &m_Recorder);
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_RUN_LIST, -1, 0)));
    // Queued before the list has run, so it shows whether list messages go in front of waiting
    // ones or behind them.
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_SHOW)));
    EXPECT_TRUE(pPlayer->ProcessMessages());
    // A list is inserted at the point where it is run: list 1 follows directly after its run
    // message, and the posted show comes last. All are recorded for animation 0, even the show
    // aimed at the other animation, because the label changes the target of the effect and not the
    // receiver of the message.
    EXPECT_EQ(m_Recorder.m_Seen, (std::vector<Seen>{{0, MESSAGE2D_RUN_LIST, 0, 0},
                                                    {0, MESSAGE2D_HIDE, 0, 0},
                                                    {0, MESSAGE2D_RUN_LIST, 1, 0},
                                                    {0, MESSAGE2D_SHOW, 0, 0},
                                                    {0, MESSAGE2D_SHOW, 0, 0}}));
    EXPECT_TRUE(Visible(*pPlayer->GetScene())) << "hidden by the list, shown by the message posted after it";
    // A child target starts hidden, so it is visible only because the labelled show reached it.
    EXPECT_TRUE(Visible(Child(0))) << "the labelled animation was shown";
}

TEST_F(Kit2dPlayerTest, TheQueueHoldsItsCapacity) {
    MaestroSpec spec;
    spec.m_Scene = Paths(1);
    spec.m_ListStarts = {0};
    // Four messages before the terminator, one more than the queue of three made below can hold.
    spec.m_Messages = {{MESSAGE2D_PLAY}, {MESSAGE2D_PLAY}, {MESSAGE2D_PLAY}, {MESSAGE2D_PLAY}, {0}};
    spec.m_Animations = {OnScene({Key(0.0f)})};
    Kit2dPlayer* pBefore = Make(spec);
    ASSERT_NE(pBefore, nullptr);
    // Set between the two Make calls, so the first player keeps the earlier size and the second
    // gets three places.
    Kit2dPlayerSetQueueCapacity(3);
    EXPECT_EQ(Kit2dPlayerGetQueueCapacity(), 3u);
    Kit2dPlayer* pAfter = Make(spec);
    ASSERT_NE(pAfter, nullptr);
    pAfter->SetHandler(Record, &m_Recorder);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pAfter->Post(0, Message(MESSAGE2D_PLAY))) << i;
    // A full queue refuses the message and keeps what it has, as the three messages recorded next
    // confirm.
    EXPECT_FALSE(pAfter->Post(0, Message(MESSAGE2D_STOP)));
    EXPECT_TRUE(pAfter->ProcessMessages());
    EXPECT_EQ(m_Recorder.m_Seen.size(), 3u);
    EXPECT_TRUE(pAfter->Post(0, Message(MESSAGE2D_PLAY))) << "room again";
    // A list longer than the room left is not run at all.
    m_Recorder.m_Seen.clear();
    ASSERT_TRUE(pAfter->Post(0, Message(MESSAGE2D_RUN_LIST, -1, 0)));
    EXPECT_FALSE(pAfter->ProcessMessages());
    // The waiting play and the run message are seen, and none of the list's four messages is: a
    // list goes in whole or not at all, and refusing it makes processing report failure.
    EXPECT_EQ(m_Recorder.m_Seen.size(), 2u);

    // The player made before the change keeps the room it was made with.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pBefore->Post(0, Message(MESSAGE2D_PLAY))) << i;
    EXPECT_TRUE(pBefore->ProcessMessages());
}

TEST_F(Kit2dPlayerTest, ListsThatRunEachOtherStopWithinOneCall) {
    MaestroSpec spec;
    spec.m_Scene = Paths(1);
    // List 0 runs list 1, which runs list 0 and list 0 again.
    spec.m_ListStarts = {0, 2};
    // Running both lists turns one run of list 0 into two, so the queue would never empty by
    // itself.
    spec.m_Messages = {{MESSAGE2D_RUN_LIST, -1, 1, 0}, {0}, {MESSAGE2D_RUN_LIST, -1, 0, 0}, {MESSAGE2D_RUN_LIST, -1, 0, 0}, {0}};
    spec.m_Animations = {OnScene({Key(0.0f)})};
    Kit2dPlayerSetQueueCapacity(16);
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    pPlayer->SetHandler(Record, &m_Recorder);
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_RUN_LIST, -1, 0)));
    EXPECT_FALSE(pPlayer->ProcessMessages());
    // One call handles at most four times the capacity, here 64 messages, and then gives up and
    // reports failure.
    EXPECT_EQ(m_Recorder.m_Seen.size(), 16u * 4u);
    // What was left was dropped.
    m_Recorder.m_Seen.clear();
    EXPECT_TRUE(pPlayer->ProcessMessages());
    EXPECT_TRUE(m_Recorder.m_Seen.empty());
}

TEST_F(Kit2dPlayerTest, BadIndicesDoNothing) {
    MaestroSpec spec = ButtonMovie();
    // These two land at label indices 3 and 4. Each has a valid kind but a value that points past
    // its table, which holds one animation or one button.
    spec.m_Labels.push_back({"far", LABEL2D_ANIMATION, 5});
    spec.m_Labels.push_back({"lost", LABEL2D_BUTTON, 4});
    Kit2dPlayer* pPlayer = Make(spec);
    ASSERT_NE(pPlayer, nullptr) << KitLastError().m_szMessage;
    pPlayer->SetHandler(Record, &m_Recorder);
    Message2d press = Message(MESSAGE2D_BUTTON_LABEL, -1, 1);
    // Built by hand in the form a press takes, the label index as value and the transition in the
    // first argument byte, so it can also be given straight to DefaultHandle.
    press.m_aui8Argument[0] = kButton2dIdleToPressed;
    Message2d pressAnimation = press, pressLost = press, pressMissing = press;
    pressAnimation.m_ui32Value = 0;  // an animation label, not a button's
    pressLost.m_ui32Value = 4;       // a button label naming no button
    pressMissing.m_ui32Value = 99;
    struct Case {
        const char* m_szName;
        int32_t m_i32Posted;
        Message2d m_Message;
    };
    // The indices sit at or beyond the ends of the tables: one animation, five labels, two key
    // frames and two lists. The last two entries are types that do nothing when handled by
    // themselves.
    const Case cases[] = {
        {"no animation", -1, Message(MESSAGE2D_PLAY)},
        {"animation past the table", 3, Message(MESSAGE2D_HIDE)},
        {"target label past the table", 0, Message(MESSAGE2D_HIDE, 99)},
        {"label naming no animation", 0, Message(MESSAGE2D_HIDE, 3)},
        {"key frame past the list", 0, Message(MESSAGE2D_GOTO_FRAME, -1, 2)},
        {"key frame past the list, then play", 0, Message(MESSAGE2D_GOTO_PLAY, -1, 7)},
        {"list past the table", 0, Message(MESSAGE2D_RUN_LIST, -1, 2)},
        {"press on an animation label", 0, pressAnimation},
        {"press on a label naming no button", 0, pressLost},
        {"press on a missing label", 0, pressMissing},
        {"type without meaning", 0, Message(9)},
        {"list end", 0, Message(MESSAGE2D_END)},
    };
    // Stopping first makes a wrongly accepted play message visible, since the animation would then
    // move in the Advance below.
    ASSERT_TRUE(pPlayer->Post(0, Message(MESSAGE2D_STOP)));
    ASSERT_TRUE(pPlayer->ProcessMessages());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szName);
        m_Recorder.m_Seen.clear();
        EXPECT_FALSE(pPlayer->DefaultHandle(test.m_i32Posted, &test.m_Message));
        // Post accepts even a bad animation index; the message is judged when it is handled, so
        // the failure shows up in ProcessMessages.
        ASSERT_TRUE(pPlayer->Post(test.m_i32Posted, test.m_Message));
        EXPECT_FALSE(pPlayer->ProcessMessages());
        // The handler sees the bad message itself, and a count above 1 would mean that it had set
        // off others.
        EXPECT_EQ(m_Recorder.m_Seen.size(), 1u) << "nothing queued by it";
        EXPECT_EQ(Keys(0).m_i32Current, 0);
        EXPECT_EQ(Keys(0).m_fPosition, 0.0f);
        EXPECT_TRUE(Visible(*pPlayer->GetScene()));
        pPlayer->Advance(0.5f);
        EXPECT_EQ(Keys(0).m_fPosition, 0.0f) << "still stopped";
    }
    EXPECT_FALSE(pPlayer->DefaultHandle(0, nullptr));
    EXPECT_EQ(pPlayer->GetAnimationTarget(1), nullptr);
    EXPECT_FALSE(pPlayer->IsAnimationVisible(1));
    m_Recorder.m_Seen.clear();
    // A label index that does not exist is still queued and seen by the handler; it fails only
    // when handled.
    pPlayer->PressButtonLabel(-5, kButton2dIdleToPressed);
    EXPECT_FALSE(pPlayer->ProcessMessages());
    EXPECT_EQ(m_Recorder.m_Seen.size(), 1u);
}

TEST_F(Kit2dPlayerTest, PlayersOutliveTheModule) {
    // Without a record there is nothing to play, so creation returns null.
    EXPECT_EQ(Kit2dPlayerCreate(nullptr), nullptr);
    Kit2dPlayerOpenModule();
    EXPECT_TRUE(Kit2dPlayerIsModuleOpen());
    Kit2dPlayer* pPlayer = Make(ButtonMovie());
    ASSERT_NE(pPlayer, nullptr);
    Kit2dPlayerCloseModule();
    EXPECT_FALSE(Kit2dPlayerIsModuleOpen());
    // The player was made while the module was open and is used after it closed; a full press,
    // from queueing to the jump to key frame 1, has to work without it.
    pPlayer->PressButtonLabel(1, kButton2dIdleToPressed);
    EXPECT_TRUE(pPlayer->ProcessMessages());
    EXPECT_EQ(Keys(0).m_i32Current, 1);
}

}  // namespace
