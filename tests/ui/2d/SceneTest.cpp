// Scenes: the linked list and its moves, drawing and the render states around it, the
// scene record; and the button layer's radio selection inside a scene.
#include <algorithm>
#include <cstring>

#include "Ui2dFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "ui/2d/CBillboardButton2d.h"
#include "ui/2d/CScene2d.h"

using namespace ui2dtest;
using testdata::ByteWriter;

namespace {

// The objects of the scene from first to last, by name, walked both ways.
std::string Order(CScene2d& a_Scene) {
    // The backward walk prepends each name, so it should spell the same first-to-last order. If a
    // link is broken one way only, the result holds both strings, such as "abc / ac", and no plain
    // expected order can match it. The casts require that the scene holds nothing but LogObject2d,
    // and a ring of links would keep the loops from ending.
    std::string forward, backward;
    for (CObject2dBase* p = a_Scene.m_pFirst; p; p = p->m_pNext) forward += static_cast<LogObject2d*>(p)->m_Name;
    for (CObject2dBase* p = a_Scene.m_pLast; p; p = p->m_pPrevious)
        backward.insert(0, static_cast<LogObject2d*>(p)->m_Name);
    return forward == backward ? forward : forward + " / " + backward;
}

// Starts each test with a scene that holds a, b and c in that order, all three writing to one
// shared log.
class SceneTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        for (LogObject2d* p : {&a, &b, &c}) m_Scene.Append(p);
    }
    // Declaration order matters: the objects take the log's address, and since members are
    // destroyed in reverse the scene goes first, then the objects it links, then the log.
    Log m_Log;
    LogObject2d a{"a", &m_Log}, b{"b", &m_Log}, c{"c", &m_Log};
    CScene2d m_Scene;
};

TEST_F(SceneTest, AppendLinksAtTheEndAndAnswersTheIndex) {
    LogObject2d d("d");
    // The three objects from SetUp have the indices 0 to 2, so the fourth gets 3 and index 4 is
    // one past the end.
    EXPECT_EQ(m_Scene.Append(&d), 3);
    EXPECT_EQ(Order(m_Scene), "abcd");
    EXPECT_EQ(d.m_pScene, &m_Scene);
    EXPECT_EQ(m_Scene.GetAt(3), &d);
    EXPECT_EQ(m_Scene.GetAt(4), nullptr);
}

TEST_F(SceneTest, AppendingAnObjectOfAnotherSceneMovesIt) {
    CScene2d other;
    EXPECT_EQ(other.Append(&b), 0);
    EXPECT_EQ(m_Scene.m_ui32Count, 2u);
    EXPECT_EQ(Order(m_Scene), "ac");
    EXPECT_EQ(Order(other), "b");
    EXPECT_EQ(b.m_pScene, &other);
    // Appending to the scene that holds it moves it to the end.
    EXPECT_EQ(m_Scene.Append(&a), 1);
    // The list was "ac" before the call. The answer 1 is a's index after it was taken out and
    // linked again behind c, so it is not counted twice.
    EXPECT_EQ(Order(m_Scene), "ca");
}

TEST_F(SceneTest, AnObjectThatItsOwnerDoesNotListCannotBeAppended) {
    CScene2d claimed;
    LogObject2d stray("s");
    // SetScene is called without Append, so the object names an owner whose list does not contain
    // it. Append then answers -1 and leaves the count as it was.
    stray.SetScene(&claimed);
    EXPECT_EQ(m_Scene.Append(&stray), -1);
    EXPECT_EQ(m_Scene.m_ui32Count, 3u);
}

TEST_F(SceneTest, RemoveUnlinksOnlyItsOwnObjects) {
    EXPECT_EQ(m_Scene.Remove(&b), &b);
    EXPECT_EQ(Order(m_Scene), "ac");
    EXPECT_EQ(b.m_pScene, nullptr);
    EXPECT_EQ(b.m_pPrevious, nullptr);
    // The first removal cleared b's scene pointer, so a second one finds no owner to unlink it
    // from and answers null.
    EXPECT_EQ(m_Scene.Remove(&b), nullptr);
    EXPECT_EQ(m_Scene.Remove(&a), &a);
    EXPECT_EQ(m_Scene.Remove(&c), &c);
    EXPECT_EQ(m_Scene.m_pFirst, nullptr);
    EXPECT_EQ(m_Scene.m_pLast, nullptr);
    EXPECT_EQ(m_Scene.m_ui32Count, 0u);
}

TEST_F(SceneTest, MovesSwapNeighboursAndStopAtTheEnds) {
    // Up means towards m_pFirst: "abc" becomes "acb", then "cab". The refused third move must
    // change nothing, which the "cba" after MoveDown(&a) confirms.
    EXPECT_TRUE(m_Scene.MoveUp(&c));
    EXPECT_EQ(Order(m_Scene), "acb");
    EXPECT_TRUE(m_Scene.MoveUp(&c));
    EXPECT_EQ(Order(m_Scene), "cab");
    EXPECT_FALSE(m_Scene.MoveUp(&c));
    EXPECT_TRUE(m_Scene.MoveDown(&a));
    EXPECT_EQ(Order(m_Scene), "cba");
    EXPECT_FALSE(m_Scene.MoveDown(&a));
    LogObject2d outsider("o");
    EXPECT_FALSE(m_Scene.MoveUp(&outsider));
    EXPECT_FALSE(m_Scene.MoveDown(&outsider));
}

TEST_F(SceneTest, SceneWideShowAndHidePassOverPinnedObjects) {
    b.Pin();
    m_Scene.HideAll();
    EXPECT_FALSE(a.IsVisible());
    EXPECT_TRUE(b.IsVisible());
    EXPECT_FALSE(c.IsVisible());
    // The mirror case: b is now unpinned and hidden, while a is pinned in its hidden state, so
    // ShowAll must bring back b and c but leave a.
    b.Unpin();
    b.Hide();
    a.Pin();
    m_Scene.ShowAll();
    EXPECT_FALSE(a.IsVisible());
    EXPECT_TRUE(b.IsVisible());
    EXPECT_TRUE(c.IsVisible());
}

TEST_F(SceneTest, DrawsInOrderOnlyWhileEnabled) {
    m_Scene.m_bEnabled = 1;
    m_Scene.NotifyAll(5, &m_Log);
    m_Scene.Draw(nullptr);
    EXPECT_EQ(m_Log, (Log{"a.notify5", "b.notify5", "c.notify5", "a.draw", "b.draw", "c.draw"}));
    // The parameter is passed on as the same pointer; the log's address merely serves as a
    // recognisable value.
    EXPECT_EQ(a.m_pLastParameter, &m_Log);
    // Emptied so that the last check sees just what the disabled Draw adds.
    m_Log.clear();
    m_Scene.m_bEnabled = 0;
    m_Scene.Draw(nullptr);
    EXPECT_TRUE(m_Log.empty());
}

// The states the 2D layer sets, as the kit holds them.
struct States {
    // Now() fills these fields by position, so their order must match its initialiser list.
    uintptr_t depthTest, depthWrite, cull, sourceBlend, destinationBlend, fog, alphaTest;
    uint32_t alphaBlend;
    static States Now() {
        return {KitRenderStateGet(KIT_RS_ZTESTENABLE),  KitRenderStateGet(KIT_RS_ZWRITEENABLE),
                KitRenderStateGet(KIT_RS_CULLMODE),     KitRenderStateGet(KIT_RS_SRCBLEND),
                KitRenderStateGet(KIT_RS_DESTBLEND),    KitRenderStateGet(KIT_RS_FOGENABLE),
                KitRenderStateGet(KIT_RS_ALPHATESTFUNCTION), KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE)};
    }
    // The defaulted comparison covers every field, so a state added here and in Now() is checked
    // without further changes.
    bool operator==(const States&) const = default;
};

// A 3D pass's states: depth tested and written, culled, opaque, fogged.
void Set3dStates() {
    KitRenderStateSet(KIT_RS_ZTESTENABLE, 1);
    KitRenderStateSet(KIT_RS_ZWRITEENABLE, 1);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_BACK);
    KitRenderStateSet(KIT_RS_SRCBLEND, KIT_BLEND_ONE);
    KitRenderStateSet(KIT_RS_DESTBLEND, KIT_BLEND_ZERO);
    KitRenderStateSet(KIT_RS_FOGENABLE, 1);
    KitRenderStateSet(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_GREATER);
    // Vertex alpha is not among the states compared. Alpha blending is, and it is set on the
    // device itself, after this call.
    KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 0);
    KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, 1);
}

TEST_F(SceneTest, DrawingSetsThe2dStatesAndPutsBackWhatItFoundEvenWhenDisabled) {
    // Runs the same checks without a renderer object and with one, as the states must come back
    // either way.
    for (bool bWithRenderer : {false, true}) {
        CRenderer* pRenderer = bWithRenderer ? static_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId)) : nullptr;
        if (bWithRenderer) ASSERT_NE(pRenderer, nullptr);
        Set3dStates();
        const States before = States::Now();
        const int iDepth = pRenderer ? pRenderer->GetRenderStateDepth() : 0;
        m_Scene.m_bEnabled = 1;
        m_Scene.Draw(nullptr);
        // Proves that Draw did change the states; a Draw that touched none would also pass the
        // comparison below.
        EXPECT_EQ(a.m_uDepthTestWhileDrawing, 0u) << "no depth test while the objects draw";
        EXPECT_TRUE(States::Now() == before) << (bWithRenderer ? "with" : "without") << " a renderer";
        m_Scene.m_bEnabled = 0;
        m_Scene.Draw(nullptr);
        EXPECT_TRUE(States::Now() == before) << "disabled, " << (bWithRenderer ? "with" : "without") << " a renderer";
        // An unchanged depth means that whatever Draw pushed on the renderer's state stack was
        // popped again.
        if (pRenderer) EXPECT_EQ(pRenderer->GetRenderStateDepth(), iDepth);
        if (pRenderer) DestroyObject(pRenderer);
    }
    // The states live in the kit, outside the fixture, so without the reset they would carry over
    // into later tests.
    KitRenderStateReset();
}

TEST_F(SceneTest, RecordGivesTheListAndALinkRingCannotHoldTheWalks) {
    testdata::MapResolver resolver;
    // The record refers to its objects by number: 1 leads to a, 2 to c. The middle object b is not
    // named; it is reached through the links SetUp made.
    resolver.m_Objects[1] = &a;
    resolver.m_Objects[2] = &c;
    ByteWriter w;
    w.I32(testdata::kNoRef).I32(testdata::kNoRef).U32(0);  // renderable: leader, light set, flags
    // First object, last object, count and the enabled flag: 4 + 4 + 4 + 1 = 13 bytes, the size
    // the saved record is checked against below.
    w.I32(1).I32(2).U32(3).U8(1);
    CScene2d loaded;
    inputtest::BytesStream stream(w.bytes);
    stream->SetReferenceResolver(&resolver);
    loaded.Load(stream.Get(), 0);
    ASSERT_FALSE(stream->HasReadError()) << LastRecordError();
    EXPECT_EQ(loaded.m_pFirst, &a);
    EXPECT_EQ(loaded.m_pLast, &c);
    EXPECT_EQ(loaded.m_ui32Count, 3u);
    EXPECT_EQ(loaded.m_bEnabled, 1);
    // Links that come back round: every walk still ends.
    c.SetNext(&a);
    // The links now run a, b, c, a and so on without a null. With a count of 3 the walk must stop
    // after c, so a is drawn once.
    loaded.Draw(nullptr);
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "a.draw"), 1);
    LogObject2d outsider("o");
    EXPECT_FALSE(loaded.Contains(&outsider));
    // Opens the ring again so that nothing after this point walks it.
    c.SetNext(nullptr);

    inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
    loaded.Save(out.Get(), 0);
    EXPECT_EQ(out.Written().size(), 13u) << "the four fields without the renderable's record";

    CScene2d notAnObject;
    // The same bytes, but reference 1 now resolves to a scene. The reference is found yet has the
    // wrong type, which must raise a read error and leave m_pFirst null.
    resolver.m_Objects[1] = &notAnObject;
    inputtest::BytesStream wrong(w.bytes);
    wrong->SetReferenceResolver(&resolver);
    CScene2d refused;
    refused.Load(wrong.Get(), 0);
    EXPECT_TRUE(wrong->HasReadError()) << "a first object that is not a 2D object";
    EXPECT_EQ(refused.m_pFirst, nullptr);
}

// ---------------------------------------------------------------- buttons

class ButtonTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        for (CBillboardButton2d* p : {&m_One, &m_Two}) {
            p->m_ui8Kind = CObject2dBase::KIND_BUTTON;
            p->Show();
            // The two colours differ, so the brush colour alone tells whether a button is shown as
            // selected.
            p->SetColour(kOwn);
            p->SetSelectedColour(kSelected);
            m_Scene.Append(p);
        }
        m_Scene.Append(&m_Plain);
    }
    static uint32_t BrushColour(const CBillboardButton2d& a_Button) {
        const uint8_t* p = a_Button.m_pBrush->m_aui8Colour;
        // Byte 0 becomes the lowest, so kOwn, 0xFF102030, stands for the brush bytes 30 20 10 FF.
        // The casts come before the shifts because a byte promoted to int could overflow when
        // moved up by 24 bits.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    static constexpr uint32_t kOwn = 0xFF102030u;
    static constexpr uint32_t kSelected = 0xFF00FF00u;
    CBillboardButton2d m_One, m_Two;
    PlainButton2d m_Plain;
    CScene2d m_Scene;
};

TEST_F(ButtonTest, SelectingAVisibleButtonDeselectsEveryOtherButtonOfTheScene) {
    // Selected first so that m_One has something to deselect, and in a button of another class
    // than its own.
    m_Plain.Select();
    m_One.Select();
    EXPECT_TRUE(m_One.IsSelected());
    EXPECT_FALSE(m_Plain.IsSelected());
    EXPECT_EQ(BrushColour(m_One), kSelected);
    m_Two.Select();
    EXPECT_TRUE(m_Two.IsSelected());
    EXPECT_FALSE(m_One.IsSelected());
    EXPECT_EQ(BrushColour(m_One), kOwn) << "deselected, the brush has the button's own colour";
    EXPECT_EQ(BrushColour(m_Two), kSelected);
}

TEST_F(ButtonTest, SelectingAHiddenButtonDoesNothing) {
    // With m_One selected beforehand, the test also shows that a refused selection leaves the
    // current one alone.
    m_One.Select();
    m_Two.Hide();
    m_Two.Select();
    EXPECT_FALSE(m_Two.IsSelected());
    EXPECT_TRUE(m_One.IsSelected());
    EXPECT_EQ(BrushColour(m_Two), kOwn);
}

TEST_F(ButtonTest, HidingASelectedButtonDeselectsIt) {
    m_One.Select();
    m_One.Hide();
    EXPECT_FALSE(m_One.IsSelected());
    EXPECT_FALSE(m_One.IsVisible());
    EXPECT_EQ(BrushColour(m_One), kOwn);
}

TEST_F(ButtonTest, ColoursChangedWhileSelectedShowWhenTheyApply) {
    m_One.Select();
    m_One.SetColour(0xFF0000FFu);
    EXPECT_EQ(BrushColour(m_One), kSelected) << "the own colour waits for the deselection";
    m_One.SetSelectedColour(0xFFFFFFFFu);
    EXPECT_EQ(BrushColour(m_One), 0xFFFFFFFFu);
    m_One.Deselect();
    EXPECT_EQ(BrushColour(m_One), 0xFF0000FFu);
    // m_Two was not selected in this test, so its brush must keep the own colour from SetUp.
    m_Two.SetSelectedColour(0x11111111u);
    EXPECT_EQ(BrushColour(m_Two), kOwn) << "a new selected colour waits for the selection";
}

}  // namespace

// What the layers below the interface reach through the 2D scene's and 2D object's
// interfaces: any object is offered, only 2D objects are taken.
TEST_F(SceneTest, TheSceneInterfaceTakesOnly2dObjects) {
    // Going through the interface pointer, with arguments cast to CKObject*, exercises the calls
    // that accept any object rather than the typed ones of CScene2d.
    CKScene2dInterface* pScene = &m_Scene;
    LogObject2d d("d");
    CScene2d other;
    EXPECT_EQ(pScene->Append(static_cast<CKObject*>(&d)), 3);
    EXPECT_EQ(pScene->GetAt(3), static_cast<CKObject*>(&d));
    EXPECT_EQ(pScene->Remove(static_cast<CKObject*>(&d)), static_cast<CKObject*>(&d));
    EXPECT_EQ(Order(m_Scene), "abc");
    EXPECT_EQ(pScene->Append(&other), -1) << "a scene is no 2D object";
    EXPECT_EQ(pScene->Remove(&other), nullptr);
    // The cast gives the null a type, so it is passed as a CKObject pointer; it is refused with -1
    // just like the scene above.
    EXPECT_EQ(pScene->Append(static_cast<CKObject*>(nullptr)), -1);
    EXPECT_EQ(m_Scene.m_ui32Count, 3u);
}
