// The animation hierarchy plugin on frames: node tags, hierarchies and their node
// structure, read and written.
#include <string>

#include "formats/scene/FrameListStream.h"
#include "formats/anim/HAnimStream.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/PluginChunks.h"
#include "formats/TextureTestFixture.h"

using namespace testdata;

namespace {

// root 10 with children 11 (child 13) and 12, depth first: 11 pushes (12 follows its
// subtree), 13 ends 11's branch, 12 ends the tree.
HAnimSpec Skeleton() {
    // In each row the second value is the node's index, here equal to its position, and the third
    // is the push/pop flag word. Identifier 12 is therefore found at index 3.
    HAnimSpec spec;
    spec.m_i32Id = 10;
    spec.m_Nodes = {{10, 0, 0}, {11, 1, KIT_HANIM_PUSH_PARENT}, {13, 2, KIT_HANIM_POP_PARENT}, {12, 3, KIT_HANIM_POP_PARENT}};
    return spec;
}

// No nodes are listed, so the spec stands for a frame that carries an identifier and no hierarchy.
// Reading it gives a node id and a null hierarchy.
HAnimSpec Tag(int32_t a_i32Id) {
    HAnimSpec spec;
    spec.m_i32Id = a_i32Id;
    return spec;
}

// Frame 0 the root, frames 1 and 2 its children, each with the extension given.
Bytes Frames(const std::vector<Bytes>& a_Chunks) {
    std::vector<SceneFrame> frames(3);
    frames[1].m_i32Parent = frames[2].m_i32Parent = 0;
    std::vector<Bytes> extensions;
    // Extensions are matched to frames by position, so an empty entry still adds an empty
    // extension. Leaving it out would move each later chunk to the frame before.
    for (const Bytes& chunk : a_Chunks) extensions.push_back(chunk.empty() ? Extension() : Chunk(0x3, chunk));
    return FrameListChunk(frames, extensions);
}

Bytes Written(const KitFrame* a_pFrame) {
    // The size is asked for first because the writer takes it as an argument. Zero or less means
    // the frame has nothing to write, and the empty result stands for that; otherwise the bytes
    // produced are checked against the size announced.
    int32_t i32Size = HAnimFrameStreamSize(a_pFrame);
    if (i32Size <= 0) return {};
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    EXPECT_TRUE(HAnimFrameStreamWrite(pOut, uint32_t(i32Size), a_pFrame));
    BinStreamMemory written;
    EXPECT_TRUE(BinStreamClose(pOut, &written));
    // Closing the memory stream hands its block to the caller, so the bytes are copied out before
    // the block is freed.
    Bytes bytes(written.m_pBlock, written.m_pBlock + written.m_ui32Size);
    MemFree(written.m_pBlock);
    EXPECT_EQ(bytes.size(), size_t(i32Size));
    return bytes;
}

// The frames of the latest read live in m_List until the next Read or the end of the test, so a
// frame or hierarchy pointer must not be kept across a Read.
class HAnimStreamTest : public TextureTestBase {
protected:
    void TearDown() override {
        Release();
        TextureTestBase::TearDown();
    }
    void Release() {
        // Destroying from frame 0 takes its two children along. It comes before the list is
        // released because the frames are found through the list. After a refused read the array
        // is null and there is nothing to destroy.
        if (m_List.m_ppFrames) KitFrameDestroyHierarchy(m_List.m_ppFrames[0]);
        KitFrameListRelease(&m_List);
    }
    KitFrameList* Read(const std::vector<Bytes>& a_Chunks) {
        Release();
        return FrameListStreamRead(Open(Frames(a_Chunks)), &m_List);
    }
    KitFrame* Frame(int i) { return m_List.m_ppFrames[i]; }

    KitFrameList m_List;
};

TEST_F(HAnimStreamTest, RootCarriesTheHierarchyAndFramesTheirNodeIds) {
    HAnimSpec noMatrices = Skeleton();
    // The whole flags word is compared after the read and again in the written bytes, so bit
    // 0x1000 has to survive along with the named flag.
    noMatrices.m_ui32Flags = KIT_HANIM_NO_MATRICES | 0x1000;
    for (const HAnimSpec& spec : {Skeleton(), noMatrices}) {
        ASSERT_NE(Read({HAnimChunk(spec), HAnimChunk(Tag(11)), {}}), nullptr) << KitLastError().m_szMessage;
        const KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(Frame(0));
        ASSERT_NE(pHierarchy, nullptr);
        EXPECT_EQ(KitFrameGetNodeId(Frame(0)), 10);
        EXPECT_EQ(pHierarchy->m_i32NodeCount, 4);
        EXPECT_EQ(pHierarchy->m_ui32Flags, spec.m_ui32Flags);
        EXPECT_EQ(pHierarchy->m_pMatrices == nullptr, (spec.m_ui32Flags & KIT_HANIM_NO_MATRICES) != 0);
        EXPECT_EQ(pHierarchy->m_pParentFrame, Frame(0));
        EXPECT_EQ(pHierarchy->m_pRoot, pHierarchy);
        EXPECT_EQ(pHierarchy->m_pInterpolator->m_i32NodeCount, 4);
        EXPECT_EQ(pHierarchy->m_pInterpolator->m_ui32KeyFrameSize, 36u);
        EXPECT_EQ(KitHAnimIdGetIndex(pHierarchy, 12), 3);
        EXPECT_EQ(pHierarchy->m_pNodes[2].m_ui32Flags, uint32_t(KIT_HANIM_POP_PARENT));
        // Node 1 has identifier 11 and frame 1 carries tag 11, yet the node's frame pointer is
        // null after the read: reading does not match nodes to frames.
        EXPECT_EQ(pHierarchy->m_pNodes[1].m_pFrame, nullptr);
        // A tag alone makes no hierarchy; no chunk, no tag.
        EXPECT_EQ(KitFrameGetNodeId(Frame(1)), 11);
        EXPECT_EQ(KitFrameGetHierarchy(Frame(1)), nullptr);
        EXPECT_EQ(KitFrameGetNodeId(Frame(2)), kKitHAnimNoNode);
        // Written back as read.
        EXPECT_EQ(Written(Frame(0)), HAnimData(spec));
        EXPECT_EQ(Written(Frame(1)), HAnimData(Tag(11)));
        EXPECT_EQ(Written(Frame(2)), Bytes{});
    }
    // A sub-hierarchy is written as a tagged frame; so is an untagged one (-1).
    KitFrameGetHierarchy(Frame(0))->m_ui32Flags |= KIT_HANIM_SUB_HIERARCHY;
    // The list still holds the second spec of the loop. With the sub-hierarchy bit added its four
    // nodes are left out, and the output equals that of a bare tag.
    EXPECT_EQ(Written(Frame(0)), HAnimData(Tag(10)));
    KitFrameSetNodeId(Frame(0), kKitHAnimNoNode);
    EXPECT_EQ(Written(Frame(0)), HAnimData(Tag(-1)));
}

// The whole frame list fails, with the hierarchy's chunk type recorded and no frame left.
TEST_F(HAnimStreamTest, InconsistentHierarchiesAreRefused) {
    auto with = [](auto a_Change) {
        HAnimSpec spec = Skeleton();
        a_Change(spec);
        return HAnimChunk(spec);
    };
    // The body is shortened before it is wrapped, so the chunk's own size agrees with the 10 bytes
    // left and the shortage shows when the header is read. That is why this case expects a short
    // read and not bad data.
    Bytes cut = HAnimData(Skeleton());
    cut.resize(10);
    struct Case {
        const char* name;
        Bytes chunk;
        uint32_t code;
    } cases[] = {
        {"version", with([](HAnimSpec& s) { s.m_i32Version = 0x101; }), KIT_ERR_BAD_DATA},
        {"tag version", with([](HAnimSpec& s) { s = Tag(3), s.m_i32Version = 0; }), KIT_ERR_BAD_DATA},
        {"count beyond the chunk", with([](HAnimSpec& s) { s.m_i32Count = 5; }), KIT_ERR_BAD_DATA},
        {"huge count", with([](HAnimSpec& s) { s.m_i32Count = 0x7FFFFFFF; }), KIT_ERR_BAD_DATA},
        {"index beyond the count", with([](HAnimSpec& s) { s.m_Nodes[3].m_i32Index = 4; }), KIT_ERR_BAD_DATA},
        {"negative index", with([](HAnimSpec& s) { s.m_Nodes[0].m_i32Index = -1; }), KIT_ERR_BAD_DATA},
        {"identifier twice", with([](HAnimSpec& s) { s.m_Nodes[3].m_i32Id = 11; }), KIT_ERR_BAD_DATA},
        {"second root", with([](HAnimSpec& s) { s.m_Nodes[1].m_ui32Flags = 0; }), KIT_ERR_BAD_DATA},
        {"push never popped",
         with([](HAnimSpec& s) { s.m_Nodes[3].m_ui32Flags = KIT_HANIM_PUSH_PARENT; }),
         KIT_ERR_BAD_DATA},
        {"no key-frame size", with([](HAnimSpec& s) { s.m_i32KeyFrameSize = 0; }), KIT_ERR_BAD_DATA},
        {"key-frame size beyond the schemes", with([](HAnimSpec& s) { s.m_i32KeyFrameSize = 37; }), KIT_ERR_BAD_DATA},
        {"header cut", Chunk(0x11E, cut), KIT_ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        // Clearing the record first keeps an earlier case's error from satisfying the checks
        // below.
        KitErrorClear();
        // The bad chunk sits on frame 1 between two frames with empty extensions, so one child's
        // hierarchy is enough to fail the list.
        EXPECT_EQ(Read({{}, c.chunk, {}}), nullptr) << c.name;
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << c.name << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(KitLastError().m_ui32ChunkType, 0x11Eu) << c.name;
        EXPECT_EQ(m_List.m_ppFrames, nullptr) << c.name;
        EXPECT_EQ(m_List.m_i32Count, 0) << c.name;
    }
    // A missing final pop is tolerated (the tree is still whole).
    EXPECT_NE(Read({with([](HAnimSpec& s) { s.m_Nodes[3].m_ui32Flags = 0; }), {}, {}}), nullptr)
        << KitLastError().m_szMessage;
}

}  // namespace
