#pragma once
// Pictures of outline text in one solid, opaque colour, kept by the 2D toolkit from batch to
// batch in layers the size of the camera's target. Text drawn again as it was (the same
// font, characters, height, colour and transform to pixels) is drawn as a quad of a layer
// instead of its glyphs' triangles, which a software rasteriser pays for one by one.
//
// A layer is drawn upright, as the window and cameras' textures are, with the camera's
// viewport, so the glyphs' triangles cover the same pixels in it; a solid colour drawn from
// it is the colour drawn directly; its other pixels are clear and fail the quads' alpha
// test. The picture is the same either way. Text whose pixels could meet is kept in
// different layers, so that each quad draws its own text only; a layer's pixels outside
// its text are clear. Text goes into the layers, and leaves them, when the quads waiting
// are drawn (DrawPending), all at once: a software rasteriser pays dearly for every change
// of target and every read back. Quads read a copy of the layer in a plain texture, made
// again when text goes in: the software rasteriser reads a texture that is also a target
// slowly. Not for use outside the kit.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/2d/KitTessellate2d.h"

struct Font2d;

namespace kit2d {

struct TextKey {
    const Font2d* m_pFont = nullptr;
    const uint16_t* m_pText = nullptr;
    uint32_t m_ui32Length = 0;
    float m_fHeight = 0.0f;
    uint8_t m_aui8Rgba[4] = {};
    Affine m_ToPixels;
};

class TextCache {
public:
    static constexpr uint32_t kMaxLayers = 4;

    enum class EFound {
        kNone,        // no layer now: draw it as usual
        kDirect,      // draw its triangles
        kSeenBefore,  // seen in an earlier batch: worth putting in a layer
        kInLayer,     // in a layer: draw its quad
    };

    TextCache() { EndLists(); }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    // The layers go with the device, which may be gone by now.
    ~TextCache() = default;

    // A batch of the toolkit begins: what it finds is checked against the camera then.
    void BeginBatch();
    // What the cache knows of the text; a_pEntry names it unless kNone.
    EFound Find(const TextKey& a_Key, uint32_t* a_pEntry);
    // Puts the text's triangles in a layer, drawn there with the quads waiting; false when
    // the text cannot go there (it covers no pixel, every layer has text in use where it
    // lies, no layer can be made).
    bool Put(uint32_t a_ui32Entry, const std::vector<KitIm2DVertex>& a_Vertices);
    // Where an entry in a layer lies: its layer and its pixels (first and last column and row).
    uint32_t Place(uint32_t a_ui32Entry, int32_t a_aiPixels[4]) const;
    // Whether one quad over a_aiJoined (a_aiOpen, a quad over entries of a layer ending with
    // a_ui32Last, and the entry a_ui32Entry of the same layer) draws those entries and
    // nothing else: no other text of the layer lies there.
    bool CanJoin(uint32_t a_ui32Last, const int32_t a_aiOpen[4], uint32_t a_ui32Entry, int32_t a_aiJoined[4]);
    // The quad that draws a layer's pixels (first and last column and row): six vertices.
    void AddQuad(const int32_t a_aiPixels[4], std::vector<KitIm2DVertex>* a_pOut) const;
    // What a layer's quads are drawn with, the states of text drawn directly being
    // a_Direct; false for a layer not made.
    bool QuadState(uint32_t a_ui32Layer, const platform::GpuState& a_Direct, platform::GpuState* a_pOut) const;
    // Draws the text put in the layers and clears what left them since the last time, then
    // binds the camera's target again. a_Direct: any state of text drawn directly.
    void DrawPending(const platform::GpuState& a_Direct);
    // Brings the copy the layer's quads read up to date with the layer.
    void Refresh(uint32_t a_ui32Layer);
    // The quads of the entries listed since the last EndLists wait to be drawn together.
    void List(uint32_t a_ui32Entry);
    // The pixels of one quad drawing every entry listed in a layer and nothing else (no
    // other entry of the layer lies there); false when there is none.
    bool ListedCover(uint32_t a_ui32Layer, int32_t a_aiPixels[4]) const;
    // The quads listed were drawn.
    void EndLists();
    // Changes when the layers do (made, freed).
    uint32_t LayersRevision() const { return m_ui32LayersRevision; }
    // Forgets the text and frees the layers.
    void Close();

private:
    struct Entry {
        uint64_t m_ui64Hash = 0;
        TextKey m_Key;  // its text in m_Text from m_ui32Text
        uint32_t m_ui32Text = 0;
        float m_fBaseline = 0.0f, m_fSpacing = 0.0f;
        uint32_t m_ui32LastSeen = 0;  // batch
        int32_t m_ai32Pixels[4] = {0, 0, -1, -1};  // first and last column and row it may cover
        uint32_t m_ui32Layer = 0;
        uint32_t m_ui32Slot = 0;  // in the layer's list
        bool m_bInLayer = false;
        bool m_bDirect = false;  // never put in a layer
        // The last quad it was to join: what came before it, the layer's content then and
        // whether it could.
        uint32_t m_ui32JoinedLast = UINT32_MAX;
        int32_t m_aiJoinedOpen[4] = {};
        uint32_t m_ui32JoinedContent = 0;
        bool m_bJoined = false;
        // The text found after it the last time, most likely the one found next.
        uint32_t m_ui32Next = UINT32_MAX;
        uint32_t m_ui32Listed = 0;  // the lists it was in, the last
    };
    struct Layer {
        platform::GpuTarget m_Target = 0;
        platform::GpuTexture m_Texture = 0;  // the copy, its rows bottom first
        std::vector<uint8_t> m_Pixels;       // and its pixels
        int32_t m_aiChanged[4] = {0, 0, -1, -1};  // the target's columns and rows not copied yet
        // Waiting: rectangles of the target to clear (x, y, width, height), then triangles.
        std::vector<int32_t> m_PendingClears;
        std::vector<KitIm2DVertex> m_PendingVertices;
    };

    // Checks the device and the fonts, the camera's target once a batch, and that layer 0
    // is there; false when no text can be kept now.
    bool Ready();
    bool MakeLayer(uint32_t a_ui32Layer);
    // Takes text not in use out of the layers.
    void Sweep();
    // Takes an entry out of its layer, its pixels to be cleared.
    void TakeOut(Entry* a_pEntry);
    bool Same(const Entry& a_Entry, const TextKey& a_Key) const;
    // Forgets the text: the layers go too, as their pixels name no text any more.
    void Forget();
    // Forgets the text neither in a layer nor in use.
    void Compact();
    void FreeLayers();
    // A rectangle of a layer's target (x, y, width, height) to clear with what waits.
    static void PendClear(Layer* a_pLayer, int32_t a_i32X, int32_t a_i32Y, int32_t a_i32Width, int32_t a_i32Height);
    // The target's pixels of a camera's rectangle (first and last column and row).
    void ToTarget(const int32_t a_aiPixels[4], int32_t a_aiOut[4]) const;

    uint32_t m_ui32Batch = 0;
    uint32_t m_ui32Found = UINT32_MAX;  // the entry found last
    bool m_bChecked = false, m_bReady = false;
    uint32_t m_ui32Generation = 0, m_ui32FontChanges = 0, m_ui32LayersRevision = 0;
    kitdevice::CameraTarget m_Camera;
    Layer m_aLayers[kMaxLayers];
    uint32_t m_aui32LayerContent[kMaxLayers] = {};  // changes with what a layer holds
    std::vector<uint32_t> m_aInLayer[kMaxLayers];    // the entries each holds
    // The entries listed now, and in each layer the pixels they cover.
    uint32_t m_ui32Lists = 1;
    int32_t m_aaiListed[kMaxLayers][4] = {};
    std::vector<uint8_t> m_Rows;  // pixels read back
    std::vector<Entry> m_Entries;
    std::vector<uint16_t> m_Text;
    std::unordered_multimap<uint64_t, uint32_t> m_Index;
};

}  // namespace kit2d
