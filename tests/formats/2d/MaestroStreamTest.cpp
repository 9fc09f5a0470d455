// Two-dimensional animations: labels, buttons, message lists, animations, key frames and
// the state the reader leaves them in.
#include <cstring>

#include "TwoDTestStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

// The tests build a maestro chunk from a spec, read it with MaestroStreamRead and check the
// tables, targets and object states the reader leaves behind. Read keeps its result in m_pMaestro,
// which TearDown destroys before the base fixture goes down, so a test may call Read once; a
// second call would lose the first record. Key frames read on their own, and records made inside
// the refusal cases, are destroyed by the test that made them. Malformed chunks go through
// ExpectRefused, which also compares the error code.
class MaestroStreamTest : public KitReadTest {
protected:
    void TearDown() override {
        Maestro2dDestroy(m_pMaestro);
        KitReadTest::TearDown();
    }
    // Gives null both when the chunk is not found and when the reader refuses it, so callers
    // assert on the result before using it. The null first argument makes the reader supply the
    // record itself.
    Maestro2d* Read(const MaestroSpec& a_Spec) {
        if (!OpenAt(MaestroChunk(a_Spec), CHUNK_MAESTRO2D)) return nullptr;
        m_pMaestro = MaestroStreamRead(nullptr, m_pStream);
        return m_pMaestro;
    }
    // A scene of three path children; child 1 is a scene with three children of its own.
    static ObjectSpec ThreeChildren() {
        ObjectSpec scene, path, inner;
        path.m_ui32Kind = 3;
        inner.m_Children = {path, path, path};
        scene.m_Children = {path, inner, path};
        // Child 0 sorts before child 2 (1 before 2), so a later change of child 0 to depth 9 has
        // to move it in the drawing order.
        scene.m_Children[0].m_i32Depth = 1;
        scene.m_Children[2].m_i32Depth = 2;
        return scene;
    }

    Maestro2d* m_pMaestro = nullptr;
};

TEST_F(MaestroStreamTest, TablesAreReadAndLabelsFoundByName) {
    MaestroSpec spec;
    spec.m_Labels = {{"start", 3, 0}, {"", 4, 1}, {"end", 5, 1}};
    spec.m_Buttons = {ButtonSpec{1, 2, 3, {10, 11}}};
    // List 0 starts at message 0 and ends at the type 0 message at index 1, which gives length 1.
    // List 1 starts at index 2, directly on a type 0 message, which gives length 0.
    spec.m_ListStarts = {0, 2};
    spec.m_Messages = {{5, -1, 7, 9}, {0}, {0}};
    spec.m_bScene = false;
    Maestro2d* pMaestro = Read(spec);
    ASSERT_NE(pMaestro, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pMaestro->m_afKept[3], 4.0f);
    ASSERT_EQ(pMaestro->m_Labels.size(), 3u);
    // A label with name length 0 has no name.
    EXPECT_EQ(pMaestro->m_Labels[1].m_i32Name, -1);
    // Names are kept as offsets into one run of text: "start" and its terminator take 6 bytes and
    // the empty name takes none, so "end" begins at 6.
    EXPECT_EQ(pMaestro->m_Labels[2].m_i32Name, 6);
    const Label2d* pEnd = Maestro2dFindLabel(pMaestro, "end");
    ASSERT_NE(pEnd, nullptr);
    EXPECT_EQ(pEnd->m_ui32Word, 5u);
    ASSERT_EQ(pMaestro->m_Buttons.size(), 1u);
    EXPECT_EQ(pMaestro->m_Buttons[0].m_ui32Child, 2u);
    EXPECT_EQ(pMaestro->m_Buttons[0].m_aui32Transitions[1], 11u);
    // Only two transitions were given; a slot without a value holds UINT32_MAX, not 0, because 0
    // could be a real index.
    EXPECT_EQ(pMaestro->m_Buttons[0].m_aui32Transitions[2], UINT32_MAX);
    // A list whose first message has type 0 is empty.
    EXPECT_EQ(Maestro2dListLength(pMaestro, 0), 1u);
    EXPECT_EQ(Maestro2dListLength(pMaestro, 1), 0u);
    EXPECT_EQ(pMaestro->m_Messages[0].m_i32Target, -1);
    EXPECT_EQ(pMaestro->m_i32Current, -1);
    // Nothing may be left over: a table read with a wrong count or record size would show up here.
    EXPECT_EQ(BinStreamRemaining(m_pStream), 0u);
}

TEST_F(MaestroStreamTest, WithoutSceneAnimationsTargetNothing) {
    MaestroSpec spec;
    spec.m_bScene = false;
    ChangeSpec change;
    change.m_ui32Flags = 8;
    // There is no scene to check this index against, so the read succeeds. With a scene of three
    // children, object 3 is already refused in BrokenAnimationsAreRefused.
    change.m_ui32Object = 40;
    spec.m_Animations = {AnimationSpec{{}, -1, -1, {KeyframeSpec{0.0f, {change}}}}};
    Maestro2d* pMaestro = Read(spec);
    ASSERT_NE(pMaestro, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pMaestro->m_pScene, nullptr);
    EXPECT_EQ(pMaestro->m_Animations[0].m_pTarget, nullptr);
    EXPECT_EQ(pMaestro->m_Animations[0].m_ui32State, 2u);
}

TEST_F(MaestroStreamTest, KeyFramesPackTheirChangesAndTheLastIsTheLatest) {
    ChangeSpec all;
    all.m_ui32Flags = 0x1F;
    all.m_ui32Object = 2;
    all.m_fX = 3.0f;
    all.m_aui32Links[1] = 77;
    KeyframeSpec empty{0.5f, {}}, full{0.25f, {all}};
    ASSERT_NE(OpenAt(KeyframeChunk(empty), CHUNK_KEYFRAME2D), nullptr);
    Keyframe2d* pEmpty = KeyframeStreamRead(m_pStream);
    ASSERT_NE(pEmpty, nullptr);
    // No changes pack to the terminating word alone.
    EXPECT_EQ(pEmpty->m_Packed, std::vector<uint32_t>{KEYFRAME2D_END});
    EXPECT_EQ(pEmpty->m_fTime, 0.5f);
    Keyframe2dDestroy(pEmpty);
    ASSERT_NE(OpenAt(KeyframeChunk(full), CHUNK_KEYFRAME2D), nullptr);
    Keyframe2d* pFull = KeyframeStreamRead(m_pStream);
    ASSERT_NE(pFull, nullptr);
    // With all five flag bits set, the words are flags and object (2), the matrix (16), two groups
    // of 4, a pair, 4 links and the end word: 33 in total.
    ASSERT_EQ(pFull->m_Packed.size(), 2u + 16 + 4 + 4 + 2 + 4 + 1);
    EXPECT_EQ(pFull->m_Packed[1], 2u);
    float fX;
    // The packed words are uint32_t, so the float is copied out bit by bit; a pointer cast would
    // break the aliasing rules. The matrix starts at word 2 and its X position is element 12,
    // hence word 14.
    std::memcpy(&fX, &pFull->m_Packed[2 + 12], 4);
    EXPECT_EQ(fX, 3.0f);
    EXPECT_EQ(pFull->m_Packed[2 + 16 + 8 + 2 + 1], 77u);
    EXPECT_EQ(pFull->m_Packed.back(), uint32_t(KEYFRAME2D_END));
    Keyframe2dDestroy(pFull);

    MaestroSpec spec;
    // The times run 0.5, then 0.25. m_i32Last is the index of the greatest time and not of the
    // last key frame stored, so it must be 0 here.
    spec.m_Animations = {AnimationSpec{{}, -1, -1, {KeyframeSpec{0.5f, {}}, KeyframeSpec{0.25f, {}}}}};
    Maestro2d* pMaestro = Read(spec);
    ASSERT_NE(pMaestro, nullptr);
    const KeyframeList2d& keys = pMaestro->m_Animations[0].m_Keys;
    EXPECT_EQ(keys.m_i32First, 0);
    EXPECT_EQ(keys.m_i32Last, 0);
    EXPECT_EQ(keys.m_i32Current, 0);
    EXPECT_EQ(keys.m_ui32Next, 1u);
    EXPECT_EQ(keys.m_fRate, 1.0f);
}

TEST_F(MaestroStreamTest, InitialStateAppliesButtonsAndFirstKeyFrames) {
    MaestroSpec spec;
    spec.m_Scene = ThreeChildren();
    // Button on child 1 of the target: show its child 1, hide its child 2.
    spec.m_Buttons = {ButtonSpec{1 | 2 | 4, 1, 0, {}}};
    ChangeSpec depth;
    depth.m_ui32Flags = 8 | 2;
    depth.m_ui32Object = 0;
    depth.m_ui32Show = 0;
    depth.m_i32Depth = 9;
    // Colour offsets are stored in units of 1 and kept in units of 255, so this 1.0 is expected as
    // 255.0 in the child.
    depth.m_afAdd[0] = 1.0f;
    ChangeSpec move;
    move.m_ui32Flags = 1;
    // Objects are counted within the animation's own target. This animation targets the inner
    // scene, so object 2 is the inner scene's child 2, not the outer one's.
    move.m_ui32Object = 2;
    move.m_fX = 4.0f;
    // Parent -1 with child -1 makes the scene itself the target, and the entry refers to button 0
    // of the table.
    AnimationSpec onScene{{EntrySpec{{0}}}, -1, -1, {KeyframeSpec{0.0f, {depth}}, KeyframeSpec{1.0f, {}}}};
    // Targets child 1 of the scene, whose children it moves.
    AnimationSpec onChild{{}, 0, 1, {KeyframeSpec{0.0f, {move}}}};
    // The order matters: onChild names animation 0 as its parent, so onScene has to come first.
    spec.m_Animations = {onScene, onChild};
    Maestro2d* pMaestro = Read(spec);
    ASSERT_NE(pMaestro, nullptr) << KitLastError().m_szMessage;
    Graphic2d* pScene = pMaestro->m_pScene;
    ASSERT_NE(pScene, nullptr);
    Graphic2d* pInner = &pScene->m_pChildren[1];
    EXPECT_EQ(pMaestro->m_Animations[0].m_pTarget, pScene);
    EXPECT_EQ(pMaestro->m_Animations[1].m_pTarget, pInner);
    // The first key frame: child 0 hidden at depth 9, now drawn last; its offset scaled.
    EXPECT_FALSE(pScene->m_pChildren[0].m_ui32Flags & GRAPHIC2D_VISIBLE);
    EXPECT_EQ(pScene->m_pChildren[0].m_i32Depth, 9);
    EXPECT_EQ(pScene->m_pOrder[2].m_ui32Child, 0u);
    EXPECT_EQ(pScene->m_pChildren[0].m_afColourAdd[0], 255.0f);
    // A child target starts hidden; its own key frame moved its child 2.
    EXPECT_FALSE(pInner->m_ui32Flags & GRAPHIC2D_VISIBLE);
    EXPECT_EQ(pInner->m_pChildren[2].m_Matrix.m_afPos[0], 4.0f);
    // The button showed child 1 of the inner scene and hid child 2.
    EXPECT_TRUE(pInner->m_pChildren[1].m_ui32Flags & GRAPHIC2D_VISIBLE);
    EXPECT_TRUE(pInner->m_pChildren[0].m_ui32Flags & GRAPHIC2D_VISIBLE);
    EXPECT_EQ(pMaestro->m_i32Current, -1);
}

TEST_F(MaestroStreamTest, BrokenAnimationsAreRefused) {
    MaestroSpec manyValues;
    manyValues.m_ui32ValuesPerButton = 33;
    MaestroSpec badType;
    badType.m_Messages = {{17}};
    MaestroSpec badStart;
    // One message leaves 0 as the only valid start, so 1 is the first index past the end.
    badStart.m_ListStarts = {1};
    badStart.m_Messages = {{0}};
    // Animations 1 and 2 name each other as parents.
    MaestroSpec loop;
    loop.m_Scene = ThreeChildren();
    // Animation 1 has parent 2 and animation 2 has parent 1, so following parents never arrives at
    // a scene. The reader has to detect this instead of walking for ever.
    loop.m_Animations = {AnimationSpec{}, AnimationSpec{{}, 2, 0, {}}, AnimationSpec{{}, 1, 0, {}}};
    MaestroSpec missingChild;
    missingChild.m_Scene = ThreeChildren();
    missingChild.m_Animations = {AnimationSpec{{}, 0, 3, {}}};
    MaestroSpec badObject;
    badObject.m_Scene = ThreeChildren();
    ChangeSpec far;
    far.m_ui32Flags = 8;
    far.m_ui32Object = 3;
    badObject.m_Animations = {AnimationSpec{{}, -1, -1, {KeyframeSpec{0.0f, {far}}}}};
    MaestroSpec badButton;
    badButton.m_Animations = {AnimationSpec{{EntrySpec{{0}}}, -1, -1, {}}};
    MaestroSpec oneKey;
    oneKey.m_Animations = {AnimationSpec{{}, -1, -1, {KeyframeSpec{}}}};
    Bytes missingKey = MaestroChunk(oneKey);
    // The key frame has no changes and is the last thing in the chunk: 12 bytes of header and 12
    // of content, so its type starts 24 bytes from the end. Changing a byte in place keeps all
    // sizes valid, and the failure comes from the search for the type alone.
    missingKey[missingKey.size() - 24] = 0x7F;  // the key frame's chunk type
    MaestroSpec missingScene;
    Bytes noScene = MaestroChunk(missingScene);
    noScene[12 + 4 + 16 + 4 + 4 + 1] = 0x7F;  // the scene's chunk type
    ExpectRefused(
        {
            {"33 values per button", MaestroChunk(manyValues), KIT_ERR_BAD_DATA},
            {"message type 17", MaestroChunk(badType), KIT_ERR_BAD_DATA},
            {"list start past the messages", MaestroChunk(badStart), KIT_ERR_BAD_DATA},
            {"parent chain loop", MaestroChunk(loop), KIT_ERR_BAD_DATA},
            {"target child missing", MaestroChunk(missingChild), KIT_ERR_BAD_DATA},
            {"change of a missing object", MaestroChunk(badObject), KIT_ERR_BAD_DATA},
            {"entry names a missing button", MaestroChunk(badButton), KIT_ERR_BAD_DATA},
            {"key frame chunk missing", missingKey, KIT_ERR_SHORT_READ},
            {"scene chunk missing", noScene, KIT_ERR_SHORT_READ},
        },
        CHUNK_MAESTRO2D, [](BinStream* a_pStream) {
            Maestro2d* pMaestro = MaestroStreamRead(nullptr, a_pStream);
            // Refused input gives null here, so the destroy call has to accept null. Afterwards
            // the pointer is only compared, not followed.
            Maestro2dDestroy(pMaestro);
            return pMaestro != nullptr;
        });
    // A given record is left empty.
    Maestro2d* pGiven = Maestro2dCreate();
    ASSERT_NE(OpenAt(MaestroChunk(badType), CHUNK_MAESTRO2D), nullptr);
    // On failure the reader returns null but does not destroy a record it was given; the caller
    // still owns it and destroys it below.
    EXPECT_EQ(MaestroStreamRead(pGiven, m_pStream), nullptr);
    EXPECT_TRUE(pGiven->m_Labels.empty() && pGiven->m_Messages.empty() && !pGiven->m_pScene);
    Maestro2dDestroy(pGiven);
}

}  // namespace
