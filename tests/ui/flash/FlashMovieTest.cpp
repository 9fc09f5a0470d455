// An interface movie across its life: the binding after load, the layout on the screen,
// the pad commands turned into button presses, the step, the messages it raises, drawing
// and the states that gate updating and drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "FlashFixture.h"
#include "platform/kit/KitMatrix.h"
#include "writers/devices/InputRecords.h"
#include "support/platform/RecordingToolkit2d.h"

namespace flashtest {
namespace {

using testsupport::RecordingToolkit2d;

// Exercises one movie against a scripted player whose scene and labels are built by hand. A test
// creates its elements under known references, puts those references in a MovieSpec and calls
// LoadTitled, which loads the movie and hands it the player, so the elements have to exist before
// that call. A loaded movie starts closed, so tests of stepping open it first and then call
// Update. Results are read from what the scripted player, the listener and the recording toolkit
// noted down. The input tests add forty keys that drive the manager's commands, and the later
// tests drive the same movie through the manager or swap its player.
class FlashMovieTest : public FlashFixture {
protected:
    // A movie whose root holds: 0 "TITLE", 1 a scene holding "title" and "Other", 2 "Score".
    void LoadTitled(MovieSpec a_Spec = MovieSpec()) {
        // The player is made with new and not deleted here: the movie takes it over in LoadMovie
        // and destroys it when another player replaces it.
        ScriptedPlayer* pPlayer = Player(3);
        Graphic2d* pRoot = pPlayer->m_pScene;
        MakeString(&pRoot->m_pChildren[0], u"TITLE");
        pRoot->m_pChildren[1].m_ui32Kind = GRAPHIC2D_SCENE;
        Graphic2dSetChildCount(&pRoot->m_pChildren[1], 2);
        // The inner strings are given the visible flag by hand, so that later only the flag of the
        // scene around them decides whether they count as visible.
        for (uint32_t i = 0; i < 2; ++i) pRoot->m_pChildren[1].m_pChildren[i].m_ui32Flags = GRAPHIC2D_VISIBLE;
        MakeString(&pRoot->m_pChildren[1].m_pChildren[0], u"title");
        MakeString(&pRoot->m_pChildren[1].m_pChildren[1], u"Other");
        MakeString(&pRoot->m_pChildren[2], u"Score");
        // A label's position in this list is the number the tests expect: Spin 0, Go 1, Blink 2,
        // Stray 3, Back 4. Reordering the list breaks those numbers. The last field picks an
        // animation of the player: Spin's 1 selects the second entry of m_Animations, while
        // Stray's 7 lies past its end.
        pPlayer->m_Labels = {{LABEL2D_ANIMATION, "Spin", 1}, {LABEL2D_URL, "Go", 0}, {LABEL2D_BUTTON, "Blink", 0},
                             {LABEL2D_ANIMATION, "Stray", 7}, {LABEL2D_URL, "Back", 0}};
        // Animation 0 plays the root and animation 1 the "Score" child, which is why binding
        // "Spin" ends at child 2.
        pPlayer->m_Animations = {pRoot, &pRoot->m_pChildren[2]};
        LoadMovie(a_Spec, pPlayer);
    }
    Graphic2d* Root() { return m_pPlayer->m_pScene; }
    // Times the movie's root scene was drawn: its matrix applied.
    size_t RootDraws(const RecordingToolkit2d& a_Toolkit) {
        // The address of the root's own matrix is compared, so matrices applied for its children
        // don't count. Calls pile up in the toolkit until Clear, so the result covers everything
        // since then.
        size_t n = 0;
        for (const auto& call : a_Toolkit.Of("apply")) n += call.m_pObject == &Root()->m_Matrix;
        return n;
    }
    Graphic2d* Inner(uint32_t a_ui32Index) { return &Root()->m_pChildren[1].m_pChildren[a_ui32Index]; }
};

TEST_F(FlashMovieTest, TheBindingTiesElementsToLabelsTextsAndTheObjectTable) {
    // The three names take the three ways a lookup can end: a label with an animation, no label at
    // all, and a label whose animation the player lacks.
    auto* pAnimation = Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 1, {{0, "Spin"}, {0, "Nothing"}, {0, "Stray"}}));
    auto* pTitle = Element<CKFlashText>(1, TextElementRecord("Title", 1, TextSpec()));
    auto* pNoMatch = Element<CKFlashText>(2, TextElementRecord("Nomatch", 1, TextSpec()));
    // The 50 here and the 60, 70 and 80 below are the labels stored in the records. A successful
    // lookup overwrites them, so a number that survives means that nothing matched.
    auto* pGo = Element<CKFlashMessageIn>(3, MessageInRecord("Go", 50, {}));
    auto* pLost = Element<CKFlashMessageIn>(4, MessageInRecord("Lost", 60, {}));
    auto* pBlink = Element<CKFlashMessageOut>(5, ElementRecord("Blink", 70).bytes);
    auto* pMissing = Element<CKFlashMessageOut>(6, ElementRecord("Go", 80).bytes);  // a URL, not a button
    MovieSpec spec;
    spec.animations = {REF_ELEMENT + 0};
    spec.texts = {REF_ELEMENT + 1, REF_ELEMENT + 2};
    spec.messagesIn = {REF_ELEMENT + 3, REF_ELEMENT + 4};
    spec.messagesOut = {REF_ELEMENT + 5, REF_ELEMENT + 6};
    LoadTitled(spec);

    const CKFlashAnimation::SRecord* pRecords = pAnimation->m_pRecords;
    EXPECT_EQ(pRecords[0].m_ui16Label, 0);
    EXPECT_EQ(pRecords[0].m_i32Animation, 1);
    EXPECT_EQ(pRecords[0].m_pTarget, &Root()->m_pChildren[2]);
    EXPECT_EQ(pRecords[1].m_ui16Label, CKFlashAnimation::kNoLabel) << "a name no label carries";
    EXPECT_EQ(pRecords[1].m_pTarget, nullptr);
    EXPECT_EQ(pRecords[2].m_ui16Label, 3) << "the label is found";
    EXPECT_EQ(pRecords[2].m_pTarget, nullptr) << "but names no animation of the player";
    EXPECT_EQ(pGo->m_i32Label, 1);
    EXPECT_EQ(pLost->m_i32Label, 60) << "not found: the loaded label stays";
    EXPECT_EQ(pBlink->m_i32Label, 2);
    // "Go" does exist at position 1, but as a URL label, so the stored 80 shows that the kind has
    // to match as well as the name.
    EXPECT_EQ(pMissing->m_i32Label, 80) << "buttons are looked up among button labels only";

    // Depth first, letters compared without case.
    ASSERT_EQ(pTitle->m_TextObjects.m_ui32Count, 2u);
    EXPECT_EQ(pTitle->m_TextObjects.m_ppObjects[0], &Root()->m_pChildren[0]);
    EXPECT_EQ(pTitle->m_TextObjects.m_ppObjects[1], Inner(0));
    EXPECT_EQ(pNoMatch->m_TextObjects.m_ui32Count, 0u);
    // The element's string count is 0 here, so setting its text has to be harmless.
    pNoMatch->SetText("Anything");
    EXPECT_EQ(TextOf(Inner(1)), u"Other") << "an element without strings changes nothing";

    EXPECT_NE(m_pPlayer->m_pHandler, nullptr);
    EXPECT_TRUE(m_pPlayer->m_bInterpolation);
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);

    // The table watches the bound strings and the animated object, each with the scene
    // that holds it: a string in a hidden scene is not visible.
    m_Movie.Open(true);
    // Visibility is noted during an update and IsObjectVisible only reads that note, so each
    // change to the scene needs an update before it can be checked.
    m_Movie.Update(nullptr);
    EXPECT_EQ(m_Movie.IsObjectVisible(Inner(0)), 1);
    EXPECT_EQ(m_Movie.IsObjectVisible(&Root()->m_pChildren[2]), 1);
    // This string is itself visible, yet no element is bound to it. An object missing from the
    // table answers 0, the same as a hidden one.
    EXPECT_EQ(m_Movie.IsObjectVisible(Inner(1)), 0) << "not watched";
    Graphic2dSetVisible(&Root()->m_pChildren[1], false);
    Graphic2dSetVisible(&Root()->m_pChildren[2], false);
    m_Movie.Update(nullptr);
    // The string's own flag is still set; only the scene that holds it was hidden.
    EXPECT_EQ(m_Movie.IsObjectVisible(Inner(0)), 0) << "its scene is hidden";
    EXPECT_EQ(m_Movie.IsObjectVisible(&Root()->m_pChildren[0]), 1);
    EXPECT_EQ(m_Movie.IsObjectVisible(&Root()->m_pChildren[2]), 0);
}

TEST_F(FlashMovieTest, TheObjectTableReplacesEntriesAndKeepsManyObjectsApart) {
    LoadTitled();
    // More objects than buckets: every one is found again.
    std::vector<Graphic2d> objects(100);
    // The table keeps the addresses of these objects, so the vector must not grow after this line.
    for (Graphic2d& object : objects) m_Movie.RegisterObject(&object, Root());
    // The flags are set after the registration, so the even objects can only answer 1 because the
    // update reads the flags again.
    for (size_t i = 0; i < objects.size(); i += 2) objects[i].m_ui32Flags = GRAPHIC2D_VISIBLE;
    m_Movie.Open(true);
    m_Movie.Update(nullptr);
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(m_Movie.IsObjectVisible(&objects[i]), i % 2 == 0 ? 1 : 0) << i;
    // Registered again with a hidden parent: the entry is replaced, not doubled.
    m_Movie.RegisterObject(&objects[0], &Root()->m_pChildren[1]);
    Graphic2dSetVisible(&Root()->m_pChildren[1], false);
    // The object is visible and answered 1 a moment ago. Registering it again drops that answer
    // until the next update.
    EXPECT_EQ(m_Movie.IsObjectVisible(&objects[0]), 0) << "a new entry starts not visible";
    m_Movie.Update(nullptr);
    // With the old entry still in use this would be 1, because its parent, the root, is shown. The
    // 0 comes from the new, hidden parent.
    EXPECT_EQ(m_Movie.IsObjectVisible(&objects[0]), 0);
    Graphic2dSetVisible(&Root()->m_pChildren[1], true);
    m_Movie.Update(nullptr);
    EXPECT_EQ(m_Movie.IsObjectVisible(&objects[0]), 1);
    // The movie belongs to the fixture and outlives this local vector, so it has to let go of the
    // addresses first.
    m_Movie.Release();  // before the objects go
}

TEST_F(FlashMovieTest, FitToScreenPlacesTheAuthoredAreaByAlignment) {
    // The recorder is handed to nothing: constructing it is what puts it in place, so it has to
    // exist before the loads whose calls it should catch.
    RecordingToolkit2d toolkit;
    struct Case {
        float width, height;
        int32_t alignment;
        // In the rows below the height is 480 and the margin is half of what the width lacks to
        // 640: (640 - 320) / 2 = 160, or (640 - 800) / 2 = -80 for a wider movie. The offset is no
        // margin for alignment 0, one for 1 and two for 2; alignment 7 behaves like 0.
        float margin, offset;  // in movie units
    } cases[] = {
        {640, 480, 0, 0, 0},       {320, 480, 0, 160, 0},  {320, 480, 1, 160, 160},
        {320, 480, 2, 160, 320},   {320, 480, 7, 160, 0},  {800, 480, 1, -80, -80},
    };
    for (const Case& c : cases) {
        // One movie is loaded again for each row, so what the previous row loaded is released
        // first.
        m_Movie.Release();
        MovieSpec spec;
        spec.alignment = c.alignment;
        // Cleared right before the load, so that the single "identity" call expected at the end of
        // the row belongs to this load.
        toolkit.Clear();
        LoadMovie(spec, Player(0), c.width, c.height);
        EXPECT_FLOAT_EQ(m_Movie.m_fMargin, c.margin) << c.width << " " << c.alignment;
        float fScaleX = 0, fScaleY = 0, afArea[4] = {}, fInverseX = 0, fInverseY = 0;
        m_Movie.GetView(&fScaleX, &fScaleY, afArea);
        m_Movie.GetInverseScale(&fInverseX, &fInverseY);
        // Both axes are divided by the height, which keeps the proportions: a movie of 320 by 480
        // gets an area 320 / 480 = 0.667 wide and 1 high.
        EXPECT_FLOAT_EQ(fScaleX, 1.0f / c.height);
        EXPECT_FLOAT_EQ(fScaleY, 1.0f / c.height);
        EXPECT_FLOAT_EQ(afArea[2], c.width / c.height);
        EXPECT_FLOAT_EQ(afArea[3], 1.0f);
        EXPECT_FLOAT_EQ(fInverseX, c.height);
        // The authored corners: (0, 0) is the top-left, (W, -H) the bottom-right.
        const float afTopLeft[3] = {0, 0, 0}, afBottomRight[3] = {c.width, -c.height, 0};
        float afOut[3];
        KitMatrixTransformPoint(&Root()->m_Matrix, afTopLeft, afOut);
        // For width 320 and alignment 1 the left edge lands at 160 / 480 = 0.333 and the right
        // edge at (160 + 320) / 480 = 1. Vertically the top maps to 1 and the bottom to 0.
        EXPECT_FLOAT_EQ(afOut[0], c.offset / c.height) << c.width << " " << c.alignment;
        EXPECT_FLOAT_EQ(afOut[1], 1.0f);
        KitMatrixTransformPoint(&Root()->m_Matrix, afBottomRight, afOut);
        EXPECT_FLOAT_EQ(afOut[0], (c.offset + c.width) / c.height);
        // Compared with a fixed tolerance, since EXPECT_FLOAT_EQ allows only a few units in the
        // last place and would reject a tiny rounding remainder next to zero.
        EXPECT_NEAR(afOut[1], 0.0f, 1e-6);
        EXPECT_EQ(toolkit.Of("identity").size(), 1u) << "the toolkit's transform is reset";
    }
}

// Forty keyboard keys drive the forty commands of the "Flash Manager" map's second entry;
// its first entry holds one command of its own.
class FlashInputTest : public FlashMovieTest {
protected:
    // Command c sits on key 10 + c, so the commands use keys 10 to 49 and stay clear of key 5,
    // which belongs to the first entry.
    static constexpr uint8_t kFirstKey = 10;
    void SetUp() override {
        // The base set-up comes first because it creates the manager and the movie that the input
        // is to serve.
        FlashMovieTest::SetUp();
        testdata::InputMappingSpec spec;
        spec.keyboards = 1;
        spec.mapHashes = {HashString("Flash Manager")};
        spec.groups = 2;
        std::vector<uint8_t> second;
        // This is binding 0, the only command of the first entry, so the forty bindings that
        // follow are numbered from 1.
        spec.bindings.push_back(testdata::InputBindingSpec().Alt(1, testdata::kInputKeyboard, 5).Continuous());
        for (uint8_t c = 0; c < 40; ++c) {
            spec.bindings.push_back(
                testdata::InputBindingSpec().Alt(1, testdata::kInputKeyboard, uint8_t(kFirstKey + c)).Continuous());
            // The second entry lists its bindings by number, shifted by one because the first
            // entry owns binding 0: command 14 is binding 15 on key 24.
            second.push_back(uint8_t(c + 1));
        }
        // These counts have to agree with the lists below: one command in the first entry and
        // forty in the second.
        spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{1, 0}, {40, 0}};
        spec.groupBindings = std::vector<std::vector<uint8_t>>{{0}, second};
        spec.groupSequences = std::vector<std::vector<uint8_t>>{{}, {}};
        // The fake factory is installed before Init, so that the input starts on scripted devices
        // instead of real ones.
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(testdata::InputMappingBytes(spec));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        // The manager is never given the input directly; it looks it up here when a player's input
        // is bound.
        CKYellowPages::SetInput(&m_Input);
    }
    void TearDown() override {
        // The input is unpublished before it shuts down, so nobody can look it up half torn down.
        // The base tear-down, which releases the movie and the manager, comes last.
        CKYellowPages::SetInput(nullptr);
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        FlashMovieTest::TearDown();
    }
    // Holds the keys of these commands (releasing the others) for one input frame.
    void Hold(const std::vector<uint8_t>& a_Commands) {
        // Every key goes up first and the wanted ones go down again before BeginFrame, so a
        // command held across two calls still counts as held in the new frame.
        for (uint8_t c = 0; c < 40; ++c) m_Input.OnKeyMessage(kFirstKey + c, 0, 0);
        for (uint8_t c : a_Commands) m_Input.OnKeyMessage(kFirstKey + c, 0, 1);
        // Time moves on by 0.1 with every call, so each input frame sees a later time than the one
        // before.
        m_fTime += 0.1f;
        m_Timer.At(m_fTime);
        m_Input.BeginFrame(&m_Timer);
    }
    // The labels one update pressed.
    std::vector<int32_t> PressesOfOneUpdate() {
        // Presses add up in the player, so the old ones are dropped to leave just those of this
        // update.
        m_pPlayer->m_Presses.clear();
        m_Movie.Update(&m_Timer);
        return m_pPlayer->m_Presses;
    }

    // Declared before the input because members are destroyed in reverse order: the factory
    // outlives the input that used it.
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    inputtest::SetTimer m_Timer;
    float m_fTime = 0.0f;
};

TEST_F(FlashInputTest, BindingTakesThePlayersEntryAndFlagsTheMenuCommands) {
    m_pManager->BindPlayerInput(1);
    CKActionMap* pSecond = m_Input.GetActionMap(0, 1);
    ASSERT_EQ(m_pManager->GetActionMap(), pSecond);
    for (uint32_t c = 0; c < 40; ++c) {
        // Seven of the forty commands are expected to be flagged: 4 to 9, and 14.
        const bool bFlagged = c == 14 || (c >= 4 && c <= 9);
        EXPECT_EQ(pSecond->GetCommandBinding(c)->m_ui8Flag, bFlagged ? 1 : 0) << c;
    }
    // The first entry holds a single command, fewer than the numbers that get flagged, so binding
    // has to cope with a short entry.
    m_pManager->BindPlayerInput(0);
    EXPECT_EQ(m_pManager->GetActionMap(), m_Input.GetActionMap(0, 0)) << "the last call's map is kept";
    m_pManager->BindPlayerInput(5);
    EXPECT_EQ(m_pManager->GetActionMap(), nullptr) << "no entry for that player";
    // The map bound earlier must not survive a bind without input, so the manager has to clear its
    // pointer instead of returning early.
    CKYellowPages::SetInput(nullptr);
    m_pManager->BindPlayerInput(1);
    EXPECT_EQ(m_pManager->GetActionMap(), nullptr) << "no input, no map";
}

TEST_F(FlashInputTest, ActiveCommandsPressTheirLabelsInCommandOrder) {
    MovieSpec spec;
    // Command c presses label 200 + c, so a label in the results tells which command caused it.
    for (int c = 0; c < 40; ++c) spec.bindings[size_t(c)] = 200 + c;
    // -1 stands for no label: the command can be active without pressing anything.
    spec.bindings[5] = -1;
    spec.flags = CKFlashUI::FLAG_ONE_PRESS;
    LoadTitled(spec);
    m_pManager->BindPlayerInput(1);
    m_Movie.Open(true);
    EXPECT_EQ(m_Movie.m_ui32Flags & CKFlashUI::FLAG_ONE_PRESS, 0u) << "opening clears the one-press flag";

    // The commands are given out of order on purpose; the presses come back by rising command
    // number whatever the order of the keys.
    Hold({39, 3, 5, 0});
    EXPECT_EQ(PressesOfOneUpdate(), (std::vector<int32_t>{200, 203, 239})) << "command 5 has no binding";
    EXPECT_EQ(m_pPlayer->m_Transitions.back(), kButton2dIdleToPressed);
    // Set by hand because opening has just cleared it. The keys are still held and their bindings
    // are continuous, so this pass sees the same commands as the last one and stops after the
    // first, command 0.
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_ONE_PRESS;
    EXPECT_EQ(PressesOfOneUpdate(), (std::vector<int32_t>{200})) << "one press per pass";
    Hold({});
    EXPECT_TRUE(PressesOfOneUpdate().empty());
}

TEST_F(FlashInputTest, AModalManagerSilencesOrdinaryMovies) {
    MovieSpec spec;
    spec.bindings[2] = 42;
    LoadTitled(spec);
    m_pManager->BindPlayerInput(1);
    m_Movie.Open(true);
    // The key is held once for all cases. No new input frame begins in the loop, so only the modal
    // switch and the movie's flags change the outcome.
    Hold({2});
    struct Case {
        bool modal;
        uint32_t flags;
        bool pressed;
    } cases[] = {
        {false, 0, true},
        {true, 0, false},
        {true, CKFlashUI::FLAG_OWNER_DRIVEN, true},
        {true, CKFlashUI::FLAG_MODAL_INPUT, true},
    };
    for (const Case& c : cases) {
        m_pManager->SetModal(c.modal);
        // The state bits are kept, otherwise the movie would no longer be open and could not press
        // anything; all other flags are replaced by those of the case.
        m_Movie.m_ui32Flags = (m_Movie.m_ui32Flags & CKFlashUI::STATE_MASK) | c.flags;
        EXPECT_EQ(PressesOfOneUpdate(), c.pressed ? std::vector<int32_t>{42} : std::vector<int32_t>{})
            << c.modal << " " << c.flags;
    }
    // Without a bound map nothing is read.
    m_pManager->SetModal(false);
    // The key is still held and the manager is no longer modal, so the missing map alone explains
    // the silence.
    m_pManager->m_pActionMap = nullptr;
    EXPECT_TRUE(PressesOfOneUpdate().empty());
}

TEST_F(FlashMovieTest, TheStepIsTheUnscaledFrameTimeOrTheFixedVideoStep) {
    LoadTitled();
    m_Movie.Open(true);
    inputtest::SetTimer timer;
    // The three entries differ so that the recorded step shows which one was read: 0.1 is the
    // second, and neither 0.5 nor 0.3 may turn up.
    timer.m_afDelta[0] = 0.5f;  // slowed or sped up by the time scale
    timer.m_afDelta[1] = 0.1f;
    timer.m_afDelta[2] = 0.3f;
    m_Movie.Update(&timer);
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_FIXED_STEP;
    m_Movie.Update(&timer);
    // The frame time jumps from 0.1 to 1.7 while the fixed step stays at 0.02, so the flag makes
    // the step independent of the timer.
    timer.m_afDelta[1] = 1.7f;
    m_Movie.Update(&timer);
    EXPECT_EQ(m_pPlayer->m_Advances, (std::vector<float>{0.1f, 0.02f, 0.02f}));
}

TEST_F(FlashMovieTest, ClosedMoviesAreDrawnButNotUpdatedAndHeldOnesTheOpposite) {
    auto* pElement = Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 0, {{0, "Spin"}}));
    auto* pObject = Owned<Kept2dObject>(REF_OBJECT_A);
    // Created last, because its record refers to the object and the animation element above, and
    // the resolver has to know both when the record is loaded.
    Element<CFlashHotSpot>(1, HotSpotRecord({{REF_OBJECT_A, 0, 0, 0}}, {}, REF_ELEMENT + 0));
    MovieSpec spec;
    spec.animations = {REF_ELEMENT + 0};
    spec.hotSpots = {REF_ELEMENT + 1};
    LoadTitled(spec);
    (void)pElement;
    RecordingToolkit2d toolkit;
    // Done after the load, which builds the scene. In a movie of 640 by 480 this point maps to x =
    // 320 / 480 = 0.667 and y = 1 - 240 / 480 = 0.5, the centre of an area 1.333 wide and 1 high.
    Translate(&Root()->m_pChildren[2], 320.0f, -240.0f);  // in the middle of the screen

    // Closed (just loaded) and visible: drawn, not stepped.
    m_Movie.Update(nullptr);
    m_Movie.Render();
    EXPECT_TRUE(m_pPlayer->m_Advances.empty());
    EXPECT_EQ(RootDraws(toolkit), 1u);
    EXPECT_EQ(toolkit.m_iDepth, 0) << "every push popped";

    m_Movie.Open(true);
    m_Movie.Update(nullptr);
    // Cleared before each drawing, so that RootDraws counts that one pass; the player's advances
    // are left to add up over the whole test.
    toolkit.Clear();
    m_Movie.Render();
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 1u);
    EXPECT_EQ(RootDraws(toolkit), 1u);
    EXPECT_TRUE(pObject->IsVisible()) << "the hot spot found its element on screen";

    // Held: stepped, not drawn, its hot-spot objects hidden every frame.
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_HELD;
    m_Movie.Update(nullptr);
    toolkit.Clear();
    m_Movie.Render();
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 2u);
    EXPECT_EQ(RootDraws(toolkit), 0u);
    EXPECT_FALSE(pObject->IsVisible());
    // The request stays raised through the held frame, so the hot spots are still due to be placed
    // once the movie is let go.
    EXPECT_NE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_PLACE_HOT_SPOTS, 0u);

    // Closed with the scene left shown: drawn with its last frame, no longer stepped.
    m_Movie.m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_HELD);
    // Passing false leaves the root visible, which is what still lets a closed movie draw.
    m_Movie.Close(false);
    m_Movie.Update(nullptr);
    toolkit.Clear();
    m_Movie.Render();
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 2u);
    EXPECT_EQ(RootDraws(toolkit), 1u);
    // Closed and hidden: neither.
    m_Movie.Close(true);
    toolkit.Clear();
    m_Movie.Render();
    EXPECT_EQ(RootDraws(toolkit), 0u);
    // An inactive sector: nothing is live.
    m_Movie.Open(true);
    // The movie is opened while the sector is still active, since opening needs that. It is then
    // open, and only the sector keeps it from being stepped.
    m_Sector.SetActive(false);
    m_Movie.Update(nullptr);
    m_Movie.Render();
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 2u);
}

TEST_F(FlashMovieTest, OpenCloseAndTheirGuards) {
    auto* pText = Element<CKFlashText>(0, TextElementRecord("Title", 0, TextSpec()));
    MovieSpec spec;
    spec.texts = {REF_ELEMENT + 0};
    spec.closeLabel = 9;
    LoadTitled(spec);
    const float afColour[4] = {1, 0, 0, 1};
    // Both colours are left waiting so that opening can be seen to drop them; an alpha of -1 marks
    // that none is pending.
    m_Movie.SetPendingColour(afColour);
    pText->SetPendingColour(afColour);
    m_Movie.Open(false);
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_OPEN);
    EXPECT_FALSE(Root()->m_ui32Flags & GRAPHIC2D_VISIBLE) << "opened hidden";
    EXPECT_EQ(m_pPlayer->m_iApplied, 1);
    EXPECT_EQ(m_Movie.m_afPendingColour[3], -1.0f);
    EXPECT_EQ(pText->m_afPendingColour[3], -1.0f);

    m_Movie.Open(true);
    EXPECT_EQ(m_pPlayer->m_iApplied, 1) << "opening an open movie does nothing";
    // The second call asked for a visible scene, but the early exit for an open movie leaves the
    // root hidden as the first call set it.
    EXPECT_FALSE(Root()->m_ui32Flags & GRAPHIC2D_VISIBLE);

    m_Movie.Close(true);
    EXPECT_EQ(m_pPlayer->m_Presses, std::vector<int32_t>{9}) << "the close label is pressed";
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);

    m_Movie.SetInTransition();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION);
    m_Movie.Update(nullptr);
    EXPECT_TRUE(m_pPlayer->m_Advances.empty()) << "a movie in transition is not stepped";

    // Without a player closing only resets the state; opening needs an active sector.
    CKFlashUI bare;
    // The sector is assigned by hand because this movie is never loaded from a record, and opening
    // checks it.
    bare.m_pSector = &m_Sector;
    bare.Open(true);
    EXPECT_EQ(bare.GetOpenState(), CKFlashUI::STATE_OPEN);
    bare.Close(true);
    EXPECT_EQ(bare.GetOpenState(), CKFlashUI::STATE_CLOSED);
    m_Sector.SetActive(false);
    bare.Open(true);
    EXPECT_EQ(bare.GetOpenState(), CKFlashUI::STATE_CLOSED);
    // With no player there is nothing to press, and the null result tells the caller so.
    EXPECT_EQ(bare.PressButton(3), nullptr);
}

TEST_F(FlashMovieTest, TheCinematicOperationsRewindPlayHoldAndBroadcast) {
    auto* pGo = Element<CKFlashMessageIn>(0, MessageInRecord("Go", 0, {}));
    auto* pBlink = Element<CKFlashMessageOut>(1, ElementRecord("Blink", 70).bytes);
    auto* pText = Element<CKFlashText>(2, TextElementRecord("Title", 0, TextSpec()));
    MovieSpec spec;
    spec.messagesIn = {REF_ELEMENT + 0};
    spec.messagesOut = {REF_ELEMENT + 1};
    spec.texts = {REF_ELEMENT + 2};
    spec.listeners = {REF_LISTENER};
    LoadTitled(spec);
    // The calls go through the interface, the way a caller that doesn't know the concrete movie
    // class would make them.
    CKFlashUIInterface* pMovie = &m_Movie;
    using Posted = ScriptedPlayer::Posted;

    const int iProcessed = m_pPlayer->m_iProcessed;
    pMovie->Rewind(false);
    // Each entry holds the animation's number, the message and its value. The player has two
    // animations, so two posts are expected.
    EXPECT_EQ(m_pPlayer->m_Posted, (std::vector<Posted>{{0, MESSAGE2D_GOTO_FRAME, 0}, {1, MESSAGE2D_GOTO_FRAME, 0}}))
        << "every animation back to its first key frame";
    EXPECT_EQ(m_pPlayer->m_iProcessed, iProcessed + 1);
    // Without the argument the messages are processed but the new frame is not applied to the
    // scene; passing true does both.
    EXPECT_EQ(m_pPlayer->m_iApplied, 0);
    pMovie->Rewind(true);
    EXPECT_EQ(m_pPlayer->m_iApplied, 1) << "applied at once";

    m_pPlayer->m_Posted.clear();
    // Lowered by hand, so that the check below proves that playing raises it again.
    m_Movie.m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_PLACE_HOT_SPOTS);
    pMovie->PlayAllAnimations();
    EXPECT_EQ(m_pPlayer->m_Posted, (std::vector<Posted>{{0, MESSAGE2D_PLAY, 0}, {1, MESSAGE2D_PLAY, 0}}));
    EXPECT_NE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_PLACE_HOT_SPOTS, 0u);

    // Held is the render pass's flag and nothing else of the state word.
    m_Movie.Open(true);
    // The whole flag word is saved, so the comparisons also catch a change to the open state or
    // any other bit.
    const uint32_t ui32Before = m_Movie.m_ui32Flags;
    pMovie->SetHeld(true);
    EXPECT_TRUE(pMovie->IsHeld());
    EXPECT_EQ(m_Movie.m_ui32Flags, ui32Before | CKFlashUI::FLAG_HELD);
    pMovie->SetHeld(false);
    EXPECT_FALSE(pMovie->IsHeld());
    EXPECT_EQ(m_Movie.m_ui32Flags, ui32Before & ~uint32_t(CKFlashUI::FLAG_HELD));
    pMovie->SetInTransition();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION);
    pMovie->SetOpen();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_OPEN);

    pMovie->BroadcastMessage(pBlink);
    ASSERT_EQ(m_Listener.m_Messages.size(), 1u);
    // The listener receives the element itself as the parameter, and so can tell which message was
    // meant.
    EXPECT_EQ(m_Listener.m_Messages[0], std::make_pair(CKFlashUI::kMsgMessageIn, static_cast<void*>(pBlink)));

    // Both message kinds carry messages; a text does not.
    const CKFlashElementInterface* pElements[] = {pGo, pBlink, pText};
    EXPECT_TRUE(pElements[0]->IsMessageElement());
    EXPECT_TRUE(pElements[1]->IsMessageElement());
    EXPECT_FALSE(pElements[2]->IsMessageElement());

    // Without a player nothing is posted, and the hot spots are still to be placed again.
    CKFlashUI bare;
    bare.Rewind(true);
    bare.PlayAllAnimations();
    EXPECT_NE(bare.m_ui32Flags & CKFlashUI::FLAG_PLACE_HOT_SPOTS, 0u);
}

TEST_F(FlashMovieTest, RaisedMessagesReachListenersInOrderBeforeTheirEventsFire) {
    auto* pGo = Element<CKFlashMessageIn>(0, MessageInRecord("Go", 0, {}));
    auto* pBack = Element<CKFlashMessageIn>(1, MessageInRecord("Back", 0, {}));
    auto* pTwin = Element<CKFlashMessageIn>(2, MessageInRecord("Twin", 4, {}));  // not found: keeps label 4
    MovieSpec spec;
    spec.messagesIn = {REF_ELEMENT + 0, REF_ELEMENT + 1, REF_ELEMENT + 2};
    spec.listeners = {REF_LISTENER};
    LoadTitled(spec);
    ASSERT_EQ(pGo->m_i32Label, 1);
    ASSERT_EQ(pBack->m_i32Label, 4);
    // Two elements now carry label 4, Back by lookup and Twin by its stored number. A raise of 4
    // has to reach Back, which stands first in the movie's list.
    ASSERT_EQ(pTwin->m_i32Label, 4);
    m_Movie.Open(true);
    // Raised while the player steps: Back, Go, Back.
    m_pPlayer->m_UrlsOnAdvance = {4, 1, 4};
    m_Log.clear();
    // One update does it all: the step raises the three labels, they are queued, and the queue is
    // delivered in the order raised, the repeated Back included.
    m_Movie.Update(nullptr);
    ASSERT_EQ(m_Listener.m_Messages.size(), 3u);
    EXPECT_EQ(m_Listener.m_Messages[0], std::make_pair(CKFlashUI::kMsgMessageIn, static_cast<void*>(pBack)))
        << "the first message-in of the label";
    EXPECT_EQ(m_Listener.m_Messages[1].second, pGo);
    EXPECT_EQ(m_Listener.m_Messages[2].second, pBack);
    EXPECT_EQ(m_Movie.m_ui32QueueCount, 0u);
    EXPECT_EQ(m_pPlayer->m_DefaultHandled, (std::vector<uint32_t>{MESSAGE2D_GET_URL, MESSAGE2D_GET_URL, MESSAGE2D_GET_URL}))
        << "every message also gets the player's own handling";

    // Nothing raised, nothing told.
    m_pPlayer->m_UrlsOnAdvance.clear();
    m_Listener.m_Messages.clear();
    m_Movie.Update(nullptr);
    EXPECT_TRUE(m_Listener.m_Messages.empty());
}

TEST_F(FlashMovieTest, RaisesBeyondTheQueueAreDroppedUntilTheNextUpdate) {
    Element<CKFlashMessageIn>(0, MessageInRecord("Go", 0, {}));
    MovieSpec spec;
    spec.messagesIn = {REF_ELEMENT + 0};
    spec.listeners = {REF_LISTENER};
    LoadTitled(spec);
    m_Movie.Open(true);
    // The queue takes 64 entries, so the 65th raise is lost instead of overwriting an earlier one.
    for (int i = 0; i < 65; ++i) m_Movie.QueueMessageIn(1);
    m_Movie.QueueMessageIn(77);  // no message-in carries it
    EXPECT_EQ(m_Movie.m_ui32QueueCount, CKFlashUI::kQueueCapacity);
    m_Movie.Update(nullptr);
    EXPECT_EQ(m_Listener.m_Messages.size(), 64u);
}

TEST_F(FlashMovieTest, TriggeringAndPressingGoThroughThePlayer) {
    auto* pBlink = Element<CKFlashMessageOut>(0, ElementRecord("Blink", 70).bytes);
    auto* pAnimation = Element<CKFlashAnimation>(1, AnimationElementRecord("Spin", 0, {{0, "Spin"}}));
    MovieSpec spec;
    spec.messagesOut = {REF_ELEMENT + 0};
    spec.animations = {REF_ELEMENT + 1};
    spec.closeLabel = 11;
    LoadTitled(spec);
    // The press uses 2, the position of "Blink" found when binding, and not the stored 70. The
    // movie was never opened, so pressing works on a closed one too.
    pBlink->Trigger();
    EXPECT_EQ(m_pPlayer->m_Presses, std::vector<int32_t>{2});
    EXPECT_EQ(m_pPlayer->m_iProcessed, 1) << "the player processes what the press queued";
    // The player is returned when the press was processed, which lets a caller tell success from
    // the null of a failure.
    EXPECT_EQ(m_Movie.PressButton(5), m_pPlayer);
    m_pPlayer->m_bProcessOk = false;
    EXPECT_EQ(m_Movie.PressButton(5), nullptr) << "processing failed";

    const float afColour[4] = {0, 1, 0, 1};
    pAnimation->SetPendingColour(afColour);
    m_Movie.m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_PLACE_HOT_SPOTS);
    // Presses the close label and resets colours and hot spots much as a close does, but unlike
    // Close it doesn't touch the open state.
    m_Movie.TriggerClose();
    EXPECT_EQ(m_pPlayer->m_Presses.back(), 11);
    EXPECT_EQ(pAnimation->m_afPendingColour[3], -1.0f);
    EXPECT_NE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_PLACE_HOT_SPOTS, 0u);
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED) << "the state is left alone";
}

TEST_F(FlashMovieTest, PendingColoursReachEveryStringAndShapeOrOnlyVisibleElementObjects) {
    auto* pAnimation = Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 1, {{0, "Spin"}}));
    auto* pText = Element<CKFlashText>(1, TextElementRecord("Title", 1, TextSpec()));
    MovieSpec spec;
    spec.animations = {REF_ELEMENT + 0};
    spec.texts = {REF_ELEMENT + 1};
    LoadTitled(spec);
    // The animated object becomes a scene holding a shape and a path.
    Graphic2d* pAnimated = &Root()->m_pChildren[2];
    // The string's text is freed and its pointer cleared before the object changes kind, so the
    // buffer is neither leaked nor freed twice. The object keeps its address, so the element stays
    // bound to it.
    delete[] pAnimated->m_pText;
    pAnimated->m_pText = nullptr;
    pAnimated->m_ui32Kind = GRAPHIC2D_SCENE;
    Graphic2dSetChildCount(pAnimated, 2);
    pAnimated->m_pChildren[0].m_ui32Kind = GRAPHIC2D_SHAPE;
    pAnimated->m_pChildren[1].m_ui32Kind = GRAPHIC2D_PATH;
    m_Movie.Open(true);

    const float afMovie[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    m_Movie.SetPendingColour(afMovie);
    // The movie's colour goes through the whole tree in one update and is then used up, which the
    // alpha of -1 below shows.
    m_Movie.Update(nullptr);
    EXPECT_EQ(Inner(1)->m_afColourMul[0], 0.5f) << "a string anywhere in the tree";
    EXPECT_EQ(pAnimated->m_pChildren[0].m_afColourMul[0], 0.5f) << "a shape";
    EXPECT_EQ(pAnimated->m_pChildren[1].m_afColourMul[0], 1.0f) << "not a path";
    EXPECT_EQ(m_Movie.m_afPendingColour[3], -1.0f);

    // The elements' colours: only objects the table sees visible.
    Graphic2dSetVisible(&Root()->m_pChildren[1], false);
    // This update lets the table notice the hidden scene before the elements' colours are set;
    // they are filtered by what it has noted.
    m_Movie.Update(nullptr);
    const float afElement[4] = {0.25f, 0.0f, 0.0f, 1.0f};
    pText->SetPendingColour(afElement);
    pAnimation->SetPendingColour(afElement);
    m_Movie.Update(nullptr);
    EXPECT_EQ(Root()->m_pChildren[0].m_afColourMul[0], 0.25f);
    // The 0.5 is left over from the movie's colour; the element's 0.25 skipped this string.
    EXPECT_EQ(Inner(0)->m_afColourMul[0], 0.5f) << "its scene is hidden";
    EXPECT_EQ(pAnimated->m_pChildren[0].m_afColourMul[0], 0.25f);
    // The colour is used up although one of the bound strings missed it, so showing that scene
    // later doesn't apply it.
    EXPECT_EQ(pText->m_afPendingColour[3], -1.0f);
    EXPECT_EQ(pAnimation->m_afPendingColour[3], -1.0f);
}

TEST_F(FlashMovieTest, TheManagerDrivesItsMoviesAndRoutesUrlsByPlayer) {
    Element<CKFlashMessageIn>(0, MessageInRecord("Go", 0, {}));
    MovieSpec spec;
    spec.messagesIn = {REF_ELEMENT + 0};
    spec.listeners = {REF_LISTENER};
    LoadTitled(spec);
    RecordingToolkit2d toolkit;
    m_Movie.Open(true);

    m_pManager->UpdateAll(nullptr);
    m_pManager->RenderAll();
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 1u);
    EXPECT_EQ(RootDraws(toolkit), 1u);
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_OWNER_DRIVEN;
    m_pManager->UpdateAll(nullptr);
    m_pManager->RenderAll();
    // Both counts are running totals, so a value still at 1 means the manager's second round
    // skipped the movie.
    EXPECT_EQ(m_pPlayer->m_Advances.size(), 1u) << "its owner drives it";
    EXPECT_EQ(RootDraws(toolkit), 1u);
    m_Movie.m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_OWNER_DRIVEN);

    EXPECT_EQ(m_pManager->FindMovieByPlayer(m_pPlayer), &m_Movie);
    // A player no listed movie owns gets only the player's own handling.
    ScriptedPlayer stranger(MakeScene(0));
    Message2d url;
    url.m_ui32Type = MESSAGE2D_GET_URL;
    // Label 1 is "Go", which this movie carries as a message-in, so the same message can be queued
    // for its player and ignored for the stranger.
    url.m_ui32Value = 1;
    EXPECT_EQ(m_pManager->FindMovieByPlayer(&stranger), nullptr);
    EXPECT_TRUE(m_pManager->HandlePlayerMessage(&stranger, -1, &url));
    EXPECT_EQ(stranger.m_DefaultHandled, std::vector<uint32_t>{MESSAGE2D_GET_URL});
    EXPECT_EQ(m_Movie.m_ui32QueueCount, 0u);
    EXPECT_TRUE(m_pManager->HandlePlayerMessage(m_pPlayer, -1, &url));
    // The message only waits in the queue here; listeners hear of it at the movie's next update.
    EXPECT_EQ(m_Movie.m_ui32QueueCount, 1u);

    // Closing them all: open movies only, their held flag cleared, their scene hidden.
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_HELD;
    m_pManager->CloseAll();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);
    EXPECT_EQ(m_Movie.m_ui32Flags & CKFlashUI::FLAG_HELD, 0u);
    EXPECT_FALSE(Root()->m_ui32Flags & GRAPHIC2D_VISIBLE);
    m_Movie.SetInTransition();
    m_Movie.m_ui32Flags |= CKFlashUI::FLAG_HELD;
    m_pManager->CloseAll();
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_TRANSITION) << "only open movies close";
    EXPECT_NE(m_Movie.m_ui32Flags & CKFlashUI::FLAG_HELD, 0u);
}

TEST_F(FlashMovieTest, TheManagerStartsTheLayerAndPublishesItself) {
    // The manager is published as soon as the fixture has created and loaded it, before Start is
    // called.
    EXPECT_EQ(CKYellowPages::GetFlashManager(), m_pManager);
    RecordingToolkit2d toolkit;
    // Raised first, so that the check after Start shows the modal state being reset.
    m_pManager->SetModal(true);
    m_pManager->Start();
    EXPECT_FALSE(m_pManager->IsModal());
    ASSERT_EQ(toolkit.Of("depth").size(), 1u);
    EXPECT_EQ(toolkit.Of("depth")[0].m_afArgs[0], 500.0f);
    m_pManager->Stop();
}

TEST_F(FlashMovieTest, ANewPlayerReplacesTheOldOneAndIsBoundAgain) {
    auto* pTitle = Element<CKFlashText>(0, TextElementRecord("Title", 0, TextSpec()));
    MovieSpec spec;
    spec.texts = {REF_ELEMENT + 0};
    LoadTitled(spec);
    ASSERT_EQ(pTitle->m_TextObjects.m_ui32Count, 2u);
    bool bDestroyed = false;
    // The flag reports the old player's destruction. It is a local, which is enough because the
    // player is replaced before the test ends.
    m_pPlayer->m_pDestroyed = &bDestroyed;
    ScriptedPlayer* pNext = Player(1);
    MakeString(&pNext->m_pScene->m_pChildren[0], u"title");
    m_Movie.SetPlayer(pNext);
    // The fixture's pointer has to follow by hand, since Root and the other helpers read the scene
    // through it and the old player is gone.
    m_pPlayer = pNext;
    EXPECT_TRUE(bDestroyed);
    ASSERT_EQ(pTitle->m_TextObjects.m_ui32Count, 1u) << "bound to the new scene only";
    EXPECT_EQ(pTitle->m_TextObjects.m_ppObjects[0], &pNext->m_pScene->m_pChildren[0]);

    // Without a player nothing holds the old scene's objects any more.
    m_Movie.SetPlayer(nullptr);
    m_pPlayer = nullptr;
    EXPECT_EQ(pTitle->m_TextObjects.m_ui32Count, 0u);
    // Called with no player and no bound strings, so refreshing has to get by with neither.
    m_Movie.RefreshTexts();
    EXPECT_FALSE(m_Movie.IsLoaded());

    // Before its after-load a movie only keeps the player.
    CKFlashUI fresh;
    ScriptedPlayer* pKept = Player(0);
    fresh.SetPlayer(pKept);
    // The handler is installed by the binding, which waits for the after-load, so a player given
    // earlier is held without one. IsLoaded asks only whether there is a player.
    EXPECT_EQ(pKept->m_pHandler, nullptr);
    EXPECT_TRUE(fresh.IsLoaded());
}

}  // namespace
}  // namespace flashtest
