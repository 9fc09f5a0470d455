/*
 * Draws text once into off-screen layers the size of the camera's target, then supplies quads that
 * copy it from there. Find looks a text up or records it: kDirect at first sight, kSeenBefore when
 * it returns in a later batch, kInLayer once Put has queued its triangles for a layer. Put and
 * TakeOut only queue work; DrawPending carries it out, and Refresh must follow to copy the changed
 * box into the texture the quads sample. A changed device, font or camera empties the cache. Entry
 * numbers hold only until Compact or Forget, which a Find can set off.
 */
#include "platform/kit/2d/KitTextCache2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/2d/KitFont2d.h"

namespace kit2d {

namespace {

// What is kept: past either bound, text neither in a layer nor in use is forgotten, and
// when that is not enough, everything.
constexpr size_t kMaxEntries = 4096;
// 262144 units of uint16_t, which is half a megabyte. Find refuses a single text longer than this,
// since it would not fit even in an emptied cache.
constexpr size_t kMaxTextUnits = size_t(1) << 18;
// Text used within this many batches is in use: new text does not push it out of a layer.
constexpr uint32_t kBatchesInUse = 16;
// The most vertices one immediate draw takes (a whole number of triangles).
constexpr int32_t kDrawVertices = 65535;

// One FNV-1a pass over raw bytes. The hash so far is passed in, so HashOf can chain fields as if
// they lay in one block.
uint64_t Mix(uint64_t a_ui64Hash, const void* a_pBytes, size_t a_Size) {
    const uint8_t* p = static_cast<const uint8_t*>(a_pBytes);
    for (size_t i = 0; i < a_Size; ++i) a_ui64Hash = (a_ui64Hash ^ p[i]) * 0x100000001B3ull;
    return a_ui64Hash;
}

// Hashes the same bits that Same compares, so texts that are the same always share a hash. The
// font's baseline and spacing are left out: entries differing only in those share a hash, and Find
// tells them apart with Same.
uint64_t HashOf(const TextKey& a_Key) {
    uint64_t ui64 = 0xCBF29CE484222325ull;
    ui64 = Mix(ui64, &a_Key.m_pFont, sizeof(a_Key.m_pFont));
    ui64 = Mix(ui64, &a_Key.m_fHeight, sizeof(a_Key.m_fHeight));
    ui64 = Mix(ui64, a_Key.m_aui8Rgba, sizeof(a_Key.m_aui8Rgba));
    ui64 = Mix(ui64, &a_Key.m_ToPixels, sizeof(a_Key.m_ToPixels));
    return Mix(ui64, a_Key.m_pText, a_Key.m_ui32Length * sizeof(uint16_t));
}

// Both ends of a box are inclusive: columns 0 to 9 and 9 to 12 overlap, 0 to 9 and 10 to 12 do
// not.
bool Overlap(const int32_t a_aiFirst[4], const int32_t a_aiSecond[4]) {
    return a_aiFirst[0] <= a_aiSecond[2] && a_aiSecond[0] <= a_aiFirst[2] && a_aiFirst[1] <= a_aiSecond[3] &&
           a_aiSecond[1] <= a_aiFirst[3];
}

// Grows a box (first and last column and row; empty when the first passes the last) to
// take in another.
void Unite(int32_t a_aiBox[4], const int32_t a_aiOther[4]) {
    // Only the columns tell that a box is empty, which is why empty boxes are written as 0, 0, -1,
    // -1. The other box must not be empty: its -1 and 0 would be taken as real pixels.
    if (a_aiBox[0] > a_aiBox[2]) {
        std::memcpy(a_aiBox, a_aiOther, 4 * sizeof(int32_t));
        return;
    }
    a_aiBox[0] = std::min(a_aiBox[0], a_aiOther[0]), a_aiBox[1] = std::min(a_aiBox[1], a_aiOther[1]);
    a_aiBox[2] = std::max(a_aiBox[2], a_aiOther[2]), a_aiBox[3] = std::max(a_aiBox[3], a_aiOther[3]);
}

bool SameCamera(const kitdevice::CameraTarget& a, const kitdevice::CameraTarget& b) {
    return a.m_Target == b.m_Target && a.m_i32Width == b.m_i32Width && a.m_i32Height == b.m_i32Height &&
           std::memcmp(a.m_ai32Rect, b.m_ai32Rect, sizeof(a.m_ai32Rect)) == 0;
}

}  // namespace

void TextCache::BeginBatch() {
    ++m_ui32Batch;
    m_bChecked = false;
}

// Checks device and fonts on each call but asks for the camera once a batch; a failure is
// remembered too, so the rest of that batch gets false without another try. Forget frees the
// layers, so layer 0 is made again before the answer is true.
bool TextCache::Ready() {
    // A font or the device may change between any two texts; the camera's target only
    // between batches.
    if (m_ui32Generation != kitdevice::Generation()) {
        // Another start of the device: its handles went with the last one.
        for (Layer& layer : m_aLayers) layer = Layer{};
        // The loop above has blanked the layers, so Forget finds no handles left to drop. The
        // generation is stored only afterwards, because FreeLayers passes the stored one along
        // with each handle it drops.
        Forget();
        m_ui32Generation = kitdevice::Generation();
        m_bChecked = false;
    }
    if (m_ui32FontChanges != Font2dChanges()) {
        // Keys hold a font by its address, so an entry would go on matching after the font behind
        // that address had changed.
        Forget();
        m_ui32FontChanges = Font2dChanges();
        m_bChecked = false;
    }
    if (m_bChecked) return m_bReady;
    m_bChecked = true;
    m_bReady = false;
    kitdevice::CameraTarget camera;
    if (!kitdevice::CurrentCameraTarget(&camera) || camera.m_ai32Rect[2] <= 0 || camera.m_ai32Rect[3] <= 0) return false;
    // Layers have the size of the target, and the stored pixel boxes count from the camera's
    // rectangle, so neither means anything under another camera.
    if (!SameCamera(camera, m_Camera)) {
        Forget();
        m_Camera = camera;
    }
    m_bReady = m_aLayers[0].m_Texture || MakeLayer(0);
    // Reached once in a batch at most, so the sweep runs every 16th batch. In batch 32, text last
    // seen in batch 15 goes (15 + 16 < 32) and text last seen in batch 16 stays.
    if (m_bReady && m_ui32Batch % kBatchesInUse == 0) Sweep();
    return m_bReady;
}

void TextCache::Sweep() {
    // Text not in use leaves the layers: nothing keeps quads of the text in use from
    // covering the places it held.
    for (std::vector<uint32_t>& inLayer : m_aInLayer)
        for (size_t i = inLayer.size(); i-- > 0;)
            if (m_Entries[inLayer[i]].m_ui32LastSeen + kBatchesInUse < m_ui32Batch) TakeOut(&m_Entries[inLayer[i]]);
}

// Queues the clearing of the text's pixels and unlists it from its layer; the entry itself stays,
// so the text can be put in again. The last number in the list moves into the freed slot, which
// takes constant time but changes the order: loops that call this run from the back, where the
// number moved in has already been visited. The content count goes up so that answers CanJoin has
// stored no longer match.
void TextCache::TakeOut(Entry* a_pEntry) {
    int32_t aiTarget[4];
    ToTarget(a_pEntry->m_ai32Pixels, aiTarget);
    PendClear(&m_aLayers[a_pEntry->m_ui32Layer], aiTarget[0], aiTarget[1], aiTarget[2] - aiTarget[0] + 1,
              aiTarget[3] - aiTarget[1] + 1);
    a_pEntry->m_bInLayer = false;
    ++m_aui32LayerContent[a_pEntry->m_ui32Layer];
    std::vector<uint32_t>& inLayer = m_aInLayer[a_pEntry->m_ui32Layer];
    inLayer[a_pEntry->m_ui32Slot] = inLayer.back();
    m_Entries[inLayer.back()].m_ui32Slot = a_pEntry->m_ui32Slot;
    inLayer.pop_back();
}

// Makes the target that text is drawn into and the texture quads read, with a copy of the pixels
// in memory. Needs m_Camera set, as the sizes come from it. On failure whatever was made is
// dropped and the layer is blank again, so a zero m_Texture means there is no layer.
bool TextCache::MakeLayer(uint32_t a_ui32Layer) {
    // Upright, as the window and cameras' textures are drawn. Clear, and its copy.
    platform::Gpu* pGpu = kitdevice::Device();
    if (!pGpu) return false;
    Layer& layer = m_aLayers[a_ui32Layer];
    const int32_t i32Width = m_Camera.m_i32Width, i32Height = m_Camera.m_i32Height;
    layer.m_Target = pGpu->CreateTarget(i32Width, i32Height, platform::GpuTargetColour::RGBA, false, true);
    layer.m_Texture = layer.m_Target ? pGpu->CreateTexture(i32Width, i32Height, platform::GpuTextureFormat::RGBA8, 1) : 0;
    ++m_ui32LayersRevision;
    layer.m_Pixels.assign(size_t(i32Width) * size_t(i32Height) * 4, 0);
    if (!layer.m_Texture ||
        !pGpu->UploadTexture(layer.m_Texture, 0, layer.m_Pixels.data(), uint32_t(layer.m_Pixels.size()))) {
        kitdevice::DropTarget(m_ui32Generation, layer.m_Target);
        kitdevice::DropTexture(m_ui32Generation, layer.m_Texture);
        layer = Layer{};
        return false;
    }
    PendClear(&layer, 0, 0, i32Width, i32Height);
    // PendClear has just marked the whole target as changed. The texture was uploaded as zeros,
    // which is what that clear leaves, so the box is emptied again and Refresh need not read the
    // target back. This has to come after PendClear.
    layer.m_aiChanged[0] = 0, layer.m_aiChanged[1] = 0, layer.m_aiChanged[2] = -1, layer.m_aiChanged[3] = -1;
    return true;
}

// Queues a clear as four numbers in a row and adds its box to what Refresh will copy, so text
// taken out also vanishes from the texture.
void TextCache::PendClear(Layer* a_pLayer, int32_t a_i32X, int32_t a_i32Y, int32_t a_i32Width, int32_t a_i32Height) {
    a_pLayer->m_PendingClears.insert(a_pLayer->m_PendingClears.end(), {a_i32X, a_i32Y, a_i32Width, a_i32Height});
    const int32_t aiBox[4] = {a_i32X, a_i32Y, a_i32X + a_i32Width - 1, a_i32Y + a_i32Height - 1};
    Unite(a_pLayer->m_aiChanged, aiBox);
}

// From pixels counted from the camera's rectangle, as entries keep them, to pixels of the whole
// target, as clears and the changed box need them. With a rectangle starting at (100, 50), pixel
// (3, 4) becomes (103, 54).
void TextCache::ToTarget(const int32_t a_aiPixels[4], int32_t a_aiOut[4]) const {
    const int32_t* aiRect = m_Camera.m_ai32Rect;
    a_aiOut[0] = aiRect[0] + a_aiPixels[0], a_aiOut[1] = aiRect[1] + a_aiPixels[1];
    a_aiOut[2] = aiRect[0] + a_aiPixels[2], a_aiOut[3] = aiRect[1] + a_aiPixels[3];
}

// Carries out the queued clears and triangles of each layer and empties the queues. It binds other
// targets, so the camera is bound again at the end, but only if some layer had work.
void TextCache::DrawPending(const platform::GpuState& a_Direct) {
    platform::Gpu* pGpu = kitdevice::Device();
    // The layer keeps the colour the triangles give a pixel: opaque vertex colours, nothing
    // blended, tested or textured.
    platform::GpuState state = a_Direct;
    state.depthTest = state.depthWrite = state.blend = state.fog = state.lighting = state.textureTransform = false;
    state.alphaFunc = platform::GpuCompare::Always;
    state.cull = platform::GpuCull::None;
    state.fill = platform::GpuFill::Solid;
    state.texture = 0;
    state.vertexAlpha = true;
    for (float& f : state.materialColour) f = 1.0f;
    bool bRebind = false;
    for (Layer& layer : m_aLayers) {
        if (layer.m_PendingClears.empty() && layer.m_PendingVertices.empty()) continue;
        bRebind = true;
        if (pGpu && pGpu->BindTarget(layer.m_Target)) {
            const std::vector<int32_t>& clears = layer.m_PendingClears;
            // All clears go before any triangle: Put may take old text out and queue new text over
            // the same pixels, and a later clear would wipe the new text.
            for (size_t i = 0; i + 3 < clears.size(); i += 4) {
                pGpu->SetViewport(clears[i], clears[i + 1], clears[i + 2], clears[i + 3]);
                pGpu->ClearViewport(platform::GPU_CLEAR_COLOUR, platform::Color{0, 0, 0, 0}, 1.0f);
            }
            const int32_t* aiRect = m_Camera.m_ai32Rect;
            // Vertices count from the camera's rectangle, so with this viewport they land on the
            // pixels ToTarget gives for them.
            pGpu->SetViewport(aiRect[0], aiRect[1], aiRect[2], aiRect[3]);
            const int32_t i32Total = int32_t(layer.m_PendingVertices.size());
            // 65535 is 3 times 21845, so no triangle is split between draws: 70002 vertices go as
            // 65535 and then 4467.
            for (int32_t i32First = 0; i32First < i32Total; i32First += kDrawVertices)
                kitdevice::DrawIm2D(state, KIT_PRIM_TRILIST, &layer.m_PendingVertices[size_t(i32First)],
                                    std::min(kDrawVertices, i32Total - i32First));
        }
        layer.m_PendingClears.clear();
        layer.m_PendingVertices.clear();
    }
    if (bRebind) kitdevice::RebindCamera();
}

// Brings a layer's texture up to date with its target, within the changed box only. Run it after
// DrawPending: the box is emptied here, so text still queued at this point would not be copied
// later.
void TextCache::Refresh(uint32_t a_ui32Layer) {
    if (a_ui32Layer >= kMaxLayers) return;
    Layer& layer = m_aLayers[a_ui32Layer];
    int32_t* ai = layer.m_aiChanged;
    if (!layer.m_Texture || ai[0] > ai[2]) return;
    platform::Gpu* pGpu = kitdevice::Device();
    // The box counts rows from the top, the read from the bottom. In a target 480 high, rows 90 to
    // 99 are 10 rows starting at 480 - 1 - 99 = 380.
    const int32_t i32Width = ai[2] - ai[0] + 1, i32Height = ai[3] - ai[1] + 1;
    // Rows from the bottom, as the copy keeps them.
    const int32_t i32Bottom = m_Camera.m_i32Height - 1 - ai[3];
    m_Rows.resize(size_t(i32Width) * size_t(i32Height) * 4);
    if (pGpu && pGpu->ReadTargetPixels(layer.m_Target, ai[0], i32Bottom, i32Width, i32Height, m_Rows.data())) {
        for (int32_t y = 0; y < i32Height; ++y)
            std::memcpy(&layer.m_Pixels[(size_t(i32Bottom + y) * size_t(m_Camera.m_i32Width) + size_t(ai[0])) * 4],
                        &m_Rows[size_t(y) * size_t(i32Width) * 4], size_t(i32Width) * 4);
        // The upload takes the whole picture, which is why m_Pixels keeps every row and not just
        // those read back.
        pGpu->UploadTexture(layer.m_Texture, 0, layer.m_Pixels.data(), uint32_t(layer.m_Pixels.size()));
    }
    ai[0] = 0, ai[1] = 0, ai[2] = -1, ai[3] = -1;
}

// Floats are compared by their bits, as HashOf hashes them, so 0 and -0 count as different.
// Baseline and spacing are compared with the font's present values, so an entry stops matching
// when they are altered in the font. The lengths are compared first, which keeps the last memcmp
// inside the entry's own text.
bool TextCache::Same(const Entry& a_Entry, const TextKey& a_Key) const {
    const TextKey& k = a_Entry.m_Key;
    return k.m_pFont == a_Key.m_pFont && k.m_ui32Length == a_Key.m_ui32Length &&
           std::memcmp(&k.m_fHeight, &a_Key.m_fHeight, sizeof(float)) == 0 &&
           std::memcmp(k.m_aui8Rgba, a_Key.m_aui8Rgba, 4) == 0 &&
           std::memcmp(&k.m_ToPixels, &a_Key.m_ToPixels, sizeof(Affine)) == 0 &&
           std::memcmp(&a_Entry.m_fBaseline, &a_Key.m_pFont->m_fBaseline, sizeof(float)) == 0 &&
           std::memcmp(&a_Entry.m_fSpacing, &a_Key.m_pFont->m_fSpacing, sizeof(float)) == 0 &&
           std::memcmp(m_Text.data() + a_Entry.m_ui32Text, a_Key.m_pText, a_Key.m_ui32Length * sizeof(uint16_t)) == 0;
}

TextCache::EFound TextCache::Find(const TextKey& a_Key, uint32_t* a_pEntry) {
    if (!a_Key.m_pFont || !a_Key.m_pText || !a_Key.m_ui32Length || a_Key.m_ui32Length > kMaxTextUnits || !Ready())
        return EFound::kNone;
    // Text is mostly drawn in the order it was drawn before: the entry found after the last
    // one found is tried first.
    uint32_t ui32Found = UINT32_MAX;
    // Each entry remembers which one was found after it. If A, B and C are drawn in that order
    // batch after batch, A leads to B, B to C and C back to A, and no hash is computed.
    const uint32_t ui32Guess = m_ui32Found < m_Entries.size() ? m_Entries[m_ui32Found].m_ui32Next : UINT32_MAX;
    uint64_t ui64Hash = 0;
    if (ui32Guess < m_Entries.size() && Same(m_Entries[ui32Guess], a_Key)) {
        ui32Found = ui32Guess;
    } else {
        // Computed only when the guess fails. A new entry below needs the hash too, and it is
        // reached only by this path.
        ui64Hash = HashOf(a_Key);
        auto range = m_Index.equal_range(ui64Hash);
        for (auto it = range.first; it != range.second && ui32Found == UINT32_MAX; ++it)
            if (Same(m_Entries[it->second], a_Key)) ui32Found = it->second;
    }
    if (ui32Found != UINT32_MAX) {
        if (m_ui32Found < m_Entries.size()) m_Entries[m_ui32Found].m_ui32Next = ui32Found;
        m_ui32Found = *a_pEntry = ui32Found;
        Entry& entry = m_Entries[ui32Found];
        // Repeats within one batch do not count as seen before: text has to return in a later
        // batch to be worth a layer. Text that Put turned down has m_bDirect set and keeps getting
        // kDirect.
        const bool bSeenBefore = entry.m_ui32LastSeen != m_ui32Batch;
        entry.m_ui32LastSeen = m_ui32Batch;
        if (entry.m_bInLayer) return EFound::kInLayer;
        return bSeenBefore && !entry.m_bDirect ? EFound::kSeenBefore : EFound::kDirect;
    }
    if (m_Entries.size() >= kMaxEntries || m_Text.size() + a_Key.m_ui32Length > kMaxTextUnits) Compact();
    // Compact keeps text that is in a layer or in use, so it may not make enough room; then
    // everything goes. Forget frees the layers as well, so layer 0 must be made again before going
    // on.
    if (m_Entries.size() >= kMaxEntries || m_Text.size() + a_Key.m_ui32Length > kMaxTextUnits) {
        Forget();
        m_bReady = m_aLayers[0].m_Texture || MakeLayer(0);
        if (!m_bReady) return EFound::kNone;
    }
    Entry entry;
    entry.m_ui64Hash = ui64Hash;
    entry.m_Key = a_Key;
    // The entry outlives the caller's text, so it keeps an offset into m_Text instead of the
    // pointer. An offset also stays right when m_Text grows and moves.
    entry.m_Key.m_pText = nullptr;
    entry.m_ui32Text = uint32_t(m_Text.size());
    entry.m_fBaseline = a_Key.m_pFont->m_fBaseline;
    entry.m_fSpacing = a_Key.m_pFont->m_fSpacing;
    entry.m_ui32LastSeen = m_ui32Batch;
    m_Text.insert(m_Text.end(), a_Key.m_pText, a_Key.m_pText + a_Key.m_ui32Length);
    *a_pEntry = uint32_t(m_Entries.size());
    if (m_ui32Found < m_Entries.size()) m_Entries[m_ui32Found].m_ui32Next = *a_pEntry;
    m_ui32Found = *a_pEntry;
    m_Entries.push_back(entry);
    m_Index.emplace(ui64Hash, *a_pEntry);
    return EFound::kDirect;
}

// Finds a layer with room for the text at its own place on screen and queues its triangles there.
// False means the caller has to draw the text itself. The entry must not be in a layer already, as
// its old slot would stay listed.
bool TextCache::Put(uint32_t a_ui32Entry, const std::vector<KitIm2DVertex>& a_Vertices) {
    if (a_ui32Entry >= m_Entries.size() || !Ready() || a_Vertices.empty()) return false;
    Entry& entry = m_Entries[a_ui32Entry];
    entry.m_bDirect = true;  // unless it goes in below
    // The pixels whose centres the triangles may cover: each centre within a sixteenth of
    // a pixel of their box, which a device's snapping of vertices does not cross.
    float fX0 = INFINITY, fY0 = INFINITY, fX1 = -INFINITY, fY1 = -INFINITY;
    for (const KitIm2DVertex& vertex : a_Vertices) {
        fX0 = std::min(fX0, vertex.x), fX1 = std::max(fX1, vertex.x);
        fY0 = std::min(fY0, vertex.y), fY1 = std::max(fY1, vertex.y);
    }
    // If every x or y is NaN, the bounds never move and are still the wrong way round; infinite
    // ones are caught by the sum.
    if (!(fX0 <= fX1) || !(fY0 <= fY1) || !std::isfinite(fX0 + fX1 + fY0 + fY1)) return false;
    const int32_t* aiRect = m_Camera.m_ai32Rect;
    // Clamped while still a double, because converting a value outside the range of int32_t is
    // undefined.
    auto pixel = [](double a_dAt, int32_t a_i32Size) { return int32_t(std::clamp(a_dAt, -1.0, double(a_i32Size))); };
    const double dMargin = 1.0 / 16.0;
    int32_t aiPixels[4];
    // Pixel centres lie on whole coordinates. A box from 10.03 to 20.95 gives ceil(9.9675) = 10
    // and floor(21.0125) = 21, so centres just outside it are still claimed. Text wholly left of
    // the rectangle gives 0 to -1, which the check below turns away.
    aiPixels[0] = std::max(0, pixel(std::ceil(double(fX0) - dMargin), aiRect[2]));
    aiPixels[1] = std::max(0, pixel(std::ceil(double(fY0) - dMargin), aiRect[3]));
    aiPixels[2] = std::min(aiRect[2] - 1, pixel(std::floor(double(fX1) + dMargin), aiRect[2]));
    aiPixels[3] = std::min(aiRect[3] - 1, pixel(std::floor(double(fY1) + dMargin), aiRect[3]));
    if (aiPixels[0] > aiPixels[2] || aiPixels[1] > aiPixels[3]) return false;
    // The first layer where no text in use lies there; what lies there unused goes.
    uint32_t ui32Layer = 0;
    for (; ui32Layer < kMaxLayers; ++ui32Layer) {
        bool bFree = true;
        for (uint32_t ui32Other : m_aInLayer[ui32Layer]) {
            const Entry& other = m_Entries[ui32Other];
            // Only text in use blocks the place. Older text that overlaps is taken out further
            // down, once the layer is settled.
            if (other.m_ui32LastSeen + kBatchesInUse >= m_ui32Batch && Overlap(other.m_ai32Pixels, aiPixels)) {
                bFree = false;
                break;
            }
        }
        if (bFree) break;
    }
    if (ui32Layer == kMaxLayers || (!m_aLayers[ui32Layer].m_Texture && !MakeLayer(ui32Layer))) return false;
    std::vector<uint32_t>& inLayer = m_aInLayer[ui32Layer];
    for (size_t i = inLayer.size(); i-- > 0;)
        if (Overlap(m_Entries[inLayer[i]].m_ai32Pixels, aiPixels)) TakeOut(&m_Entries[inLayer[i]]);
    Layer& layer = m_aLayers[ui32Layer];
    layer.m_PendingVertices.insert(layer.m_PendingVertices.end(), a_Vertices.begin(), a_Vertices.end());
    // Its pixels are copied after it is drawn (they were clear).
    int32_t aiTarget[4];
    ToTarget(aiPixels, aiTarget);
    Unite(layer.m_aiChanged, aiTarget);
    // Like TakeOut, this makes stored answers of CanJoin stale, since the new text may lie between
    // two others.
    ++m_aui32LayerContent[ui32Layer];
    std::memcpy(entry.m_ai32Pixels, aiPixels, sizeof(aiPixels));
    entry.m_ui32Layer = ui32Layer;
    entry.m_bInLayer = true;
    entry.m_bDirect = false;
    entry.m_ui32Slot = uint32_t(inLayer.size());
    inLayer.push_back(a_ui32Entry);
    return true;
}

uint32_t TextCache::Place(uint32_t a_ui32Entry, int32_t a_aiPixels[4]) const {
    const Entry& entry = m_Entries[a_ui32Entry];
    std::memcpy(a_aiPixels, entry.m_ai32Pixels, sizeof(entry.m_ai32Pixels));
    return entry.m_ui32Layer;
}

// Tells whether one quad can show both the open quad and this entry without showing other text.
// With the open quad over columns 0 to 49 and the entry over 60 to 99 in the same rows, text at 52
// to 56 between them prevents it. Only the entry's own layer is searched, so the open quad must
// read from that layer. a_aiJoined is filled in even when the answer is false.
bool TextCache::CanJoin(uint32_t a_ui32Last, const int32_t a_aiOpen[4], uint32_t a_ui32Entry, int32_t a_aiJoined[4]) {
    Entry& entry = m_Entries[a_ui32Entry];
    std::memcpy(a_aiJoined, a_aiOpen, 4 * sizeof(int32_t));
    Unite(a_aiJoined, entry.m_ai32Pixels);
    const uint32_t ui32Content = m_aui32LayerContent[entry.m_ui32Layer];
    // The last answer is kept in the entry and holds while the last text, the open box and the
    // layer's content are unchanged, so a steady screen skips the search.
    if (entry.m_ui32JoinedLast == a_ui32Last && entry.m_ui32JoinedContent == ui32Content &&
        std::memcmp(entry.m_aiJoinedOpen, a_aiOpen, sizeof(entry.m_aiJoinedOpen)) == 0)
        return entry.m_bJoined;
    // The text of the open quad lies inside it, and no other there: other text may lie
    // only outside both.
    entry.m_bJoined = true;
    for (uint32_t ui32Other : m_aInLayer[entry.m_ui32Layer]) {
        const Entry& other = m_Entries[ui32Other];
        if (&other == &entry) continue;
        const int32_t* ai = other.m_ai32Pixels;
        const bool bInOpen = ai[0] >= a_aiOpen[0] && ai[2] <= a_aiOpen[2] && ai[1] >= a_aiOpen[1] && ai[3] <= a_aiOpen[3];
        if (!bInOpen && Overlap(ai, a_aiJoined)) {
            entry.m_bJoined = false;
            break;
        }
    }
    entry.m_ui32JoinedLast = a_ui32Last;
    entry.m_ui32JoinedContent = ui32Content;
    std::memcpy(entry.m_aiJoinedOpen, a_aiOpen, sizeof(entry.m_aiJoinedOpen));
    return entry.m_bJoined;
}

void TextCache::AddQuad(const int32_t a_aiPixels[4], std::vector<KitIm2DVertex>* a_pOut) const {
    const int32_t* aiRect = m_Camera.m_ai32Rect;
    const float fWidth = float(m_Camera.m_i32Width), fHeight = float(m_Camera.m_i32Height);
    // Pixel edges: the quad covers exactly the pixels, each reading its own texel.
    const float fX0 = float(a_aiPixels[0]) - 0.5f, fX1 = float(a_aiPixels[2]) + 0.5f;
    const float fY0 = float(a_aiPixels[1]) - 0.5f, fY1 = float(a_aiPixels[3]) + 0.5f;
    // With the rectangle at 0 and a width of 640, pixels 10 to 19 have edges 9.5 and 19.5, giving
    // u from 10/640 to 20/640: exactly the borders of those ten texels.
    auto u = [&](float a_fX) { return (float(aiRect[0]) + a_fX + 0.5f) / fWidth; };
    // The copy's rows run from the bottom.
    auto v = [&](float a_fY) { return 1.0f - (float(aiRect[1]) + a_fY + 0.5f) / fHeight; };
    const float fZ = KitIm2DGetNearScreenZ();
    const KitIm2DVertex aCorners[4] = {{fX0, fY0, fZ, 1.0f, {255, 255, 255, 255}, u(fX0), v(fY0)},
                                       {fX1, fY0, fZ, 1.0f, {255, 255, 255, 255}, u(fX1), v(fY0)},
                                       {fX1, fY1, fZ, 1.0f, {255, 255, 255, 255}, u(fX1), v(fY1)},
                                       {fX0, fY1, fZ, 1.0f, {255, 255, 255, 255}, u(fX0), v(fY1)}};
    for (int i : {0, 1, 2, 0, 2, 3}) a_pOut->push_back(aCorners[i]);
}

// Keeps the blending and other settings of a direct draw but samples the layer texel for texel.
// The alpha test drops clear texels, so a quad leaves untouched the pixels between and around the
// letters.
bool TextCache::QuadState(uint32_t a_ui32Layer, const platform::GpuState& a_Direct, platform::GpuState* a_pOut) const {
    if (a_ui32Layer >= kMaxLayers || !m_aLayers[a_ui32Layer].m_Texture) return false;
    platform::GpuState& state = *a_pOut;
    state = a_Direct;
    state.texture = m_aLayers[a_ui32Layer].m_Texture;
    state.filter = platform::GpuFilter::Nearest;
    state.addressU = state.addressV = platform::GpuAddress::Clamp;
    state.textureTransform = false;
    state.alphaFunc = platform::GpuCompare::Greater;
    state.alphaRef = 0;
    state.vertexAlpha = true;
    for (float& f : state.materialColour) f = 1.0f;
    return true;
}

void TextCache::List(uint32_t a_ui32Entry) {
    Entry& entry = m_Entries[a_ui32Entry];
    Unite(m_aaiListed[entry.m_ui32Layer], entry.m_ai32Pixels);
    entry.m_ui32Listed = m_ui32Lists;
}

// Gives one box for all listed text of a layer, or false if nothing is listed or if text not
// listed would show inside it.
bool TextCache::ListedCover(uint32_t a_ui32Layer, int32_t a_aiPixels[4]) const {
    const int32_t* ai = m_aaiListed[a_ui32Layer];
    if (ai[0] > ai[2]) return false;
    for (uint32_t ui32Other : m_aInLayer[a_ui32Layer]) {
        const Entry& other = m_Entries[ui32Other];
        if (other.m_ui32Listed != m_ui32Lists && Overlap(other.m_ai32Pixels, ai)) return false;
    }
    std::memcpy(a_aiPixels, ai, sizeof(m_aaiListed[0]));
    return true;
}

void TextCache::EndLists() {
    for (int32_t* ai : m_aaiListed) ai[0] = 0, ai[1] = 0, ai[2] = -1, ai[3] = -1;
    // Raising the number unlists every entry at once, since an entry is listed only while its mark
    // equals m_ui32Lists. Zero is kept for entries that are not listed, so after a wrap the marks
    // are reset and counting starts at 1.
    if (++m_ui32Lists != 0) return;
    // Numbers of lists run out: none is listed now.
    for (Entry& entry : m_Entries) entry.m_ui32Listed = 0;
    m_ui32Lists = 1;
}

void TextCache::Forget() {
    // Quads waiting are drawn first, while the entries still say what the layers hold.
    FreeLayers();
    m_ui32Found = UINT32_MAX;
    m_Entries.clear();
    m_Text.clear();
    m_Index.clear();
    for (std::vector<uint32_t>& inLayer : m_aInLayer) inLayer.clear();
    EndLists();
}

// Drops entries that are neither in a layer nor in use and closes the gaps, in entries and text
// alike. Numbers change but pixels stay where they are, so layers need no redrawing and their
// content counts stand.
void TextCache::Compact() {
    // Quads waiting name entries by their numbers, which change.
    kitdevice::DrawHeld();
    std::vector<Entry> entries;
    std::vector<uint16_t> text;
    m_Index.clear();
    for (std::vector<uint32_t>& inLayer : m_aInLayer) inLayer.clear();
    for (Entry& entry : m_Entries) {
        if (!entry.m_bInLayer && entry.m_ui32LastSeen + kBatchesInUse < m_ui32Batch) continue;
        const uint32_t ui32Entry = uint32_t(entries.size());
        text.insert(text.end(), m_Text.begin() + entry.m_ui32Text, m_Text.begin() + entry.m_ui32Text + entry.m_Key.m_ui32Length);
        // The old offset was needed for the copy above and is replaced only now. The text was just
        // appended, so it starts at the new size less its length: 14 - 4 = 10 for 4 units added
        // after 10.
        entry.m_ui32Text = uint32_t(text.size() - entry.m_Key.m_ui32Length);
        // Both fields hold entry numbers from before the renumbering, which would now name other
        // texts.
        entry.m_ui32Next = entry.m_ui32JoinedLast = UINT32_MAX;
        if (entry.m_bInLayer) {
            entry.m_ui32Slot = uint32_t(m_aInLayer[entry.m_ui32Layer].size());
            m_aInLayer[entry.m_ui32Layer].push_back(ui32Entry);
        }
        m_Index.emplace(entry.m_ui64Hash, ui32Entry);
        entries.push_back(entry);
    }
    m_Entries.swap(entries);
    m_Text.swap(text);
    m_ui32Found = UINT32_MAX;
}

void TextCache::FreeLayers() {
    // Quads waiting to be drawn read the layers.
    kitdevice::DrawHeld();
    for (Layer& layer : m_aLayers) {
        if (layer.m_Target) kitdevice::DropTarget(m_ui32Generation, layer.m_Target);
        if (layer.m_Texture) kitdevice::DropTexture(m_ui32Generation, layer.m_Texture);
        layer = Layer{};
    }
    // Raised here and in MakeLayer, so it changes whenever a layer's texture may have become a
    // different one.
    ++m_ui32LayersRevision;
}

// Forget comes first, as it draws what is held and drops the handles. With m_bChecked cleared, the
// next Ready asks for the camera again, so the cache can be used after closing.
void TextCache::Close() {
    Forget();
    m_Camera = kitdevice::CameraTarget{};
    m_bChecked = m_bReady = false;
}

}  // namespace kit2d
