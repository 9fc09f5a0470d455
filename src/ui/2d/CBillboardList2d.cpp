/*
 * Draws a run of equally sized pictures from one object, each placed by its index from the centre
 * of the first. Two growing arrays hold the state: the items, each owning a brush and a shape, and
 * a texture table whose filled slots each hold one use of their texture. Items refer to textures
 * by slot index, so changes to a slot are carried on to the items that use it. An item needs a
 * shape, a brush and its visible mark before it is drawn. Load builds both arrays aside and swaps
 * them in once the whole record has been read.
 */
#include "ui/2d/CBillboardList2d.h"

#include <cstring>
#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitTexture.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "graphics/textures/TextureNames.h"
#include "ui/2d/Object2dRecords.h"

K_REGISTER_CLASS(CBillboardList2d);

namespace {

constexpr const char* kListRecord = "picture list";
// The least an item takes in a record: its slot, a brush chunk, the visible byte and the
// texture coordinates; and a texture name: its length.
constexpr uint64_t kItemMinBytes = 4 + 12 + 112 + 1 + 32;
constexpr uint64_t kTextureMinBytes = 2;

// Rounds up to a whole number of steps: with a step of 5, 1 gives 5, 5 stays 5, 6 gives 10, and 0
// stays 0.
uint32_t RoundUpToStep(uint32_t a_ui32Count) {
    const uint32_t ui32Step = CBillboardList2d::kGrowStep;
    return (a_ui32Count + ui32Step - 1) / ui32Step * ui32Step;
}

// The count must cover constructed items only, not the capacity: entries past it are raw memory
// with no valid pointers.
void DestroyItems(CBillboardList2d::SItem* a_pItems, uint32_t a_ui32Count) {
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        if (a_pItems[i].m_pShape) Path2dDestroy(a_pItems[i].m_pShape);
        Brush2dDestroy(a_pItems[i].m_pBrush);
    }
    MemFree(a_pItems);
}

void DestroyTextures(KitTexture** a_ppTextures, uint32_t a_ui32Count) {
    // Empty slots are normal and are skipped; a filled one gives back the table's use of its
    // texture.
    for (uint32_t i = 0; i < a_ui32Count; ++i)
        if (a_ppTextures[i]) KitTextureDestroy(a_ppTextures[i]);
    MemFree(a_ppTextures);
}

}  // namespace

CBillboardList2d::CBillboardList2d() = default;

CBillboardList2d::~CBillboardList2d() {
    FreeItems();
    FreeTextures();
}

void CBillboardList2d::FreeItems() {
    DestroyItems(m_pItems, m_ui32ItemCount);
    m_pItems = nullptr;
    m_ui32ItemCount = m_ui32ItemCapacity = 0;
}

void CBillboardList2d::FreeTextures() {
    DestroyTextures(m_ppTextures, m_ui32TextureCount);
    m_ppTextures = nullptr;
    m_ui32TextureCount = m_ui32TextureCapacity = 0;
}

// Makes room without changing the item count; entries past the count stay unconstructed until the
// caller places an SItem there. Growing may move the block, so pointers from GetItem do not
// outlive it. Items can be moved as bytes because they hold only plain pointers and numbers.
bool CBillboardList2d::GrowItems(uint32_t a_ui32Count) {
    if (a_ui32Count <= m_ui32ItemCapacity) return true;
    const uint32_t ui32Capacity = RoundUpToStep(a_ui32Count);
    SItem* pItems = static_cast<SItem*>(MemRealloc(m_pItems, size_t(ui32Capacity) * sizeof(SItem)));
    // The member is still untouched here, so on failure the old block and its items remain in use.
    if (!pItems) return false;
    m_pItems = pItems;
    m_ui32ItemCapacity = ui32Capacity;
    return true;
}

bool CBillboardList2d::GrowTextures(uint32_t a_ui32Count) {
    if (a_ui32Count <= m_ui32TextureCapacity) return true;
    const uint32_t ui32Capacity = RoundUpToStep(a_ui32Count);
    KitTexture** ppTextures =
        static_cast<KitTexture**>(MemRealloc(m_ppTextures, size_t(ui32Capacity) * sizeof(KitTexture*)));
    if (!ppTextures) return false;
    m_ppTextures = ppTextures;
    m_ui32TextureCapacity = ui32Capacity;
    return true;
}

int CBillboardList2d::Load(CKStream* a_pStream, int a_iKind) {
    CObject2dBase::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    const uint32_t ui32Items = a_pStream->ReadU32();
    // The count is checked before memory is taken for it. An item needs at least 4 + 12 + 112 + 1
    // + 32 = 161 bytes, so a damaged count is refused instead of leading to a huge allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Items, kItemMinBytes))
        return RefuseRecord(a_pStream, kListRecord, "%u items cannot fit in the data", ui32Items);
    SItem* pItems = nullptr;
    if (ui32Items && !(pItems = static_cast<SItem*>(MemAlloc(size_t(RoundUpToStep(ui32Items)) * sizeof(SItem)))))
        return RefuseRecord(a_pStream, kListRecord, "no memory for %u items", ui32Items);
    // All items are constructed before any is read: if reading stops halfway, DestroyItems still
    // walks the full count and must find null pointers, not leftover memory.
    for (uint32_t i = 0; i < ui32Items; ++i) new (&pItems[i]) SItem();
    for (uint32_t i = 0; i < ui32Items && !a_pStream->HasReadError(); ++i) {
        SItem& item = pItems[i];
        item.m_i32Texture = a_pStream->ReadI32();
        if (a_pStream->HasReadError()) break;
        item.m_pBrush = ReadBrushRecord(a_pStream, kListRecord);
        item.m_bVisible = a_pStream->ReadU8();
        a_pStream->ReadF32s(item.m_afCoordinates, 8);
    }
    uint8_t aui8Colour[4] = {};
    a_pStream->ReadBytes(aui8Colour, 4);
    const uint32_t ui32Textures = a_pStream->ReadU32();
    KitTexture** ppTextures = nullptr;
    if (!a_pStream->HasReadError() && a_pStream->CheckCount(ui32Textures, kTextureMinBytes) && ui32Textures) {
        ppTextures = static_cast<KitTexture**>(MemAlloc(size_t(RoundUpToStep(ui32Textures)) * sizeof(KitTexture*)));
        // Clearing the slots first lets DestroyTextures run over a table that was only partly
        // filled.
        if (ppTextures)
            std::memset(ppTextures, 0, size_t(ui32Textures) * sizeof(KitTexture*));
        else
            a_pStream->SetReadError();
    }
    for (uint32_t t = 0; t < ui32Textures && !a_pStream->HasReadError(); ++t)
        ReadTextureName(a_pStream, kListRecord, &ppTextures[t]);
    float afSize[2] = {};
    a_pStream->ReadF32s(afSize, 2);
    const uint8_t ui8Direction = a_pStream->ReadU8();
    const float fSpacing = a_pStream->ReadF32();
    // One check covers all reads since the item count. Until it passes, everything lives in
    // locals, so a failure has only those to free and the present items and textures stay.
    if (a_pStream->HasReadError() || ui8Direction > DIRECTION_UP) {
        DestroyItems(pItems, ui32Items);
        DestroyTextures(ppTextures, ppTextures ? ui32Textures : 0);
        return RefuseRecord(a_pStream, kListRecord, "direction %u (at most 3), or a short read or a bad brush",
                            ui8Direction);
    }
    FreeItems();
    FreeTextures();
    m_pItems = pItems;
    m_ui32ItemCount = ui32Items;
    // Must match the rounding used for the allocation above: 7 items were given room for 10, so
    // AddItem can place three more before the block has to grow.
    m_ui32ItemCapacity = ui32Items ? RoundUpToStep(ui32Items) : 0;
    m_ppTextures = ppTextures;
    m_ui32TextureCount = ppTextures ? ui32Textures : 0;
    m_ui32TextureCapacity = ppTextures ? RoundUpToStep(ui32Textures) : 0;
    std::memcpy(m_aui8Colour, aui8Colour, 4);
    m_afItemSize[0] = afSize[0];
    m_afItemSize[1] = afSize[1];
    m_ui8Direction = ui8Direction;
    m_fSpacing = fSpacing;
    // The shapes are not in the record and are built here. The textures come after, since
    // SetItemTexture needs the table and the brushes in place; it refuses a slot beyond the table.
    BuildAll();
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i)
        if (m_pItems[i].m_i32Texture >= 0) SetItemTexture(uint32_t(m_pItems[i].m_i32Texture), i);
    return 1;
}

int CBillboardList2d::Save(CKStream* a_pStream, int) {
    a_pStream->WriteU32(m_ui32ItemCount);
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) {
        const SItem& item = m_pItems[i];
        a_pStream->WriteI32(item.m_i32Texture);
        // Load expects a brush in every item, so an item without one is written with a temporary
        // brush, destroyed right after.
        Brush2d* pBrush = item.m_pBrush ? item.m_pBrush : Brush2dCreate();
        if (!WriteBrushRecord(a_pStream, pBrush)) a_pStream->SetWriteError();
        if (pBrush != item.m_pBrush) Brush2dDestroy(pBrush);
        a_pStream->WriteU8(item.m_bVisible);
        for (float fCoordinate : item.m_afCoordinates) a_pStream->WriteF32(fCoordinate);
    }
    a_pStream->Write(m_aui8Colour, 4);
    a_pStream->WriteU32(m_ui32TextureCount);
    for (uint32_t t = 0; t < m_ui32TextureCount; ++t) WriteTextureReference(a_pStream, m_ppTextures[t]);
    a_pStream->WriteF32(m_afItemSize[0]);
    a_pStream->WriteF32(m_afItemSize[1]);
    a_pStream->WriteU8(m_ui8Direction);
    a_pStream->WriteF32(m_fSpacing);
    return 1;
}

void CBillboardList2d::Reset() {
    CObject2dBase::Reset();
    FreeItems();
    FreeTextures();
    m_afItemSize[0] = m_afItemSize[1] = 0.0f;
    // The colour becomes four zero bytes, not the 255s of a new list, and AddItem paints new
    // brushes with it until it is changed.
    std::memset(m_aui8Colour, 0, sizeof(m_aui8Colour));
    m_ui8Direction = DIRECTION_RIGHT;
    m_fSpacing = 0.0f;
}

uint32_t CBillboardList2d::OnNotify(uint32_t a_ui32Code, void* a_pParameter) {
    if (a_ui32Code != CHANGE_TEXTURE_GOES || !a_pParameter) return a_ui32Code;
    // The slots looked at are those below the item count, as many as the table holds.
    for (uint32_t t = 0; t < m_ui32ItemCount && t < m_ui32TextureCount; ++t)
        if (m_ppTextures[t] == a_pParameter) SetTexture(nullptr, t);
    return a_ui32Code;
}

void CBillboardList2d::GetRect(SRect* a_pRect) {
    const float fAspect = Screen2dAspect();
    const bool bPixels = HasPixelUnits();
    // The rectangle's x is in position units, which Draw multiplies by the aspect, so a width in
    // drawing units is divided by it. With aspect 2, width 0.4 and spacing 0.2, b is 0.1 and a is
    // 0.1; three items to the right then reach from x - 0.1 to x + 0.1 + 2 * 0.3 = x + 0.7.
    const float b = bPixels ? m_afItemSize[0] / 2.0f : m_afItemSize[0] / fAspect / 2.0f;
    const float a = bPixels ? m_fSpacing : m_fSpacing / fAspect;
    const float e = m_afItemSize[1] / 2.0f;
    const float s = m_fSpacing;
    // n - 1 as a signed number: an empty list reaches one step short of a single item.
    const float fSteps = static_cast<float>(static_cast<int64_t>(m_ui32ItemCount) - 1);
    const float x = m_afPosition[0], y = m_afPosition[1];
    *a_pRect = SRect{x - b, y - e, x + b, y + e};
    switch (m_ui8Direction) {
        case DIRECTION_LEFT: a_pRect->m_fMinX = x - b - fSteps * (2.0f * b + a); break;
        case DIRECTION_DOWN: a_pRect->m_fMinY = y - e - fSteps * (2.0f * e + s); break;
        case DIRECTION_UP: a_pRect->m_fMaxY = y + e + fSteps * (2.0f * e + s); break;
        default: a_pRect->m_fMaxX = x + b + fSteps * (2.0f * b + a); break;
    }
}

void CBillboardList2d::Scale(float a_fX, float a_fY) {
    m_afItemSize[0] *= a_fX;
    m_afItemSize[1] *= a_fY;
}

bool CBillboardList2d::Draw(CKTimer*) {
    if (!IsVisible()) return false;
    const float fAspect = Screen2dAspect();
    // Drawing units are the same on both axes, so a width given in screen widths is multiplied by
    // the aspect: 0.1 at aspect 1.5 becomes 0.15.
    const float d = HasPixelUnits() ? m_afItemSize[0] * fAspect : m_afItemSize[0];
    const float h = m_afItemSize[1];
    const float s = m_fSpacing;
    Kit2dToolkit* pToolkit = Kit2dGet();
    pToolkit->Push();
    pToolkit->Translate(fAspect * m_afPosition[0], m_afPosition[1]);
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) {
        const SItem& item = m_pItems[i];
        if (!item.m_pShape || !item.m_pBrush || !item.m_bVisible) continue;
        // The offset comes from the index, so a hidden item leaves a gap and the others keep their
        // places. Going down with height 0.1 and spacing 0.02, item 2 sits at -0.24.
        const float fI = static_cast<float>(i);
        // Each item has its own Push and Pop, so its offset, rotation and scale do not carry over
        // to the next.
        pToolkit->Push();
        switch (m_ui8Direction) {
            case DIRECTION_LEFT: pToolkit->Translate(-fI * (s + d), 0.0f); break;
            case DIRECTION_DOWN: pToolkit->Translate(0.0f, -fI * (s + h)); break;
            case DIRECTION_UP: pToolkit->Translate(0.0f, fI * (s + h)); break;
            default: pToolkit->Translate(fI * (s + d), 0.0f); break;
        }
        pToolkit->Rotate(m_fRotation);
        pToolkit->Scale(d, h);
        pToolkit->FillPath(item.m_pShape, item.m_pBrush);
        pToolkit->Pop();
    }
    pToolkit->Pop();
    return true;
}

// Starts the list over: the old items are gone even when memory for the new ones fails. The new
// items have a brush but no shape and are not visible, so they need BuildItem or BuildAll, then
// SetItemTexture or ShowItem, before Draw shows them.
bool CBillboardList2d::SetItemCount(uint32_t a_ui32Count) {
    FreeItems();
    if (!GrowItems(a_ui32Count)) return false;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        new (&m_pItems[i]) SItem();
        m_pItems[i].m_pBrush = Brush2dCreate();
    }
    m_ui32ItemCount = a_ui32Count;
    return true;
}

// Empties the table as well as sizing it. Items keep their slot numbers, and their brushes are not
// touched until a slot is set again.
bool CBillboardList2d::SetTextureCount(uint32_t a_ui32Count) {
    FreeTextures();
    if (!GrowTextures(a_ui32Count)) return false;
    for (uint32_t t = 0; t < a_ui32Count; ++t) m_ppTextures[t] = nullptr;
    m_ui32TextureCount = a_ui32Count;
    return true;
}

uint32_t CBillboardList2d::AddItem() {
    if (!GrowItems(m_ui32ItemCount + 1)) return m_ui32ItemCount;
    // The count goes up before BuildItem, which refuses an index at or past it. The new item's
    // index is the returned count less one.
    const uint32_t i = m_ui32ItemCount++;
    SItem& item = *new (&m_pItems[i]) SItem();
    item.m_pBrush = Brush2dCreate();
    SetBrushColour(item.m_pBrush, PackColour(m_aui8Colour));
    BuildItem(i);
    item.m_bVisible = 1;
    return m_ui32ItemCount;
}

bool CBillboardList2d::RemoveItem(uint32_t a_ui32Item) {
    if (a_ui32Item >= m_ui32ItemCount) return false;
    SItem& item = m_pItems[a_ui32Item];
    if (item.m_pShape) Path2dDestroy(item.m_pShape);
    Brush2dDestroy(item.m_pBrush);
    // The shape and brush are destroyed before this move overwrites their pointers. Removing item
    // 1 of 5 moves 3 entries, and every later item's index drops by one.
    std::memmove(&m_pItems[a_ui32Item], &m_pItems[a_ui32Item + 1],
                 size_t(m_ui32ItemCount - a_ui32Item - 1) * sizeof(SItem));
    --m_ui32ItemCount;
    return true;
}

uint32_t CBillboardList2d::AddTextureSlot() {
    if (!GrowTextures(m_ui32TextureCount + 1)) return m_ui32TextureCount;
    m_ppTextures[m_ui32TextureCount++] = nullptr;
    return m_ui32TextureCount;
}

bool CBillboardList2d::RemoveTexture(uint32_t a_ui32Slot) {
    if (a_ui32Slot >= m_ui32TextureCount) return false;
    const int32_t i32Slot = static_cast<int32_t>(a_ui32Slot);
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) {
        // Keeps the indices in step with the table. When slot 1 goes, items on slots 0, 1 and 2
        // end up on 0, -1 and 1; items already at -1 match neither test.
        if (m_pItems[i].m_i32Texture == i32Slot)
            ClearItem(i);
        else if (m_pItems[i].m_i32Texture > i32Slot)
            --m_pItems[i].m_i32Texture;
    }
    if (m_ppTextures[a_ui32Slot]) KitTextureDestroy(m_ppTextures[a_ui32Slot]);
    std::memmove(&m_ppTextures[a_ui32Slot], &m_ppTextures[a_ui32Slot + 1],
                 size_t(m_ui32TextureCount - a_ui32Slot - 1) * sizeof(KitTexture*));
    --m_ui32TextureCount;
    return true;
}

bool CBillboardList2d::BuildItem(uint32_t a_ui32Item) {
    // The coordinates go on the brush first, so an item without a brush is refused before a shape
    // is made.
    if (!ApplyItemTextureCoordinates(a_ui32Item)) return false;
    SItem& item = m_pItems[a_ui32Item];
    item.m_pShape = BuildUnitSquare(item.m_pShape);
    return item.m_pShape != nullptr;
}

bool CBillboardList2d::BuildAll() {
    bool bAll = true;
    // BuildItem stands on the left of the && so that it still runs for the remaining items after
    // one has failed.
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) bAll = BuildItem(i) && bAll;
    return bAll;
}

void CBillboardList2d::SetColour(uint32_t a_ui32Colour) {
    // Kept in the list too, since AddItem and ClearItem paint new brushes from it.
    UnpackColour(a_ui32Colour, m_aui8Colour);
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) SetBrushColour(m_pItems[i].m_pBrush, a_ui32Colour);
}

void CBillboardList2d::SetItemSize(float a_fWidth, float a_fHeight) {
    m_afItemSize[0] = a_fWidth;
    m_afItemSize[1] = a_fHeight;
}

bool CBillboardList2d::ApplyItemTextureCoordinates(uint32_t a_ui32Item) {
    if (a_ui32Item >= m_ui32ItemCount || !m_pItems[a_ui32Item].m_pBrush) return false;
    SetBrushCoordinates(m_pItems[a_ui32Item].m_pBrush, m_pItems[a_ui32Item].m_afCoordinates);
    return true;
}

bool CBillboardList2d::SetItemTextureCoordinates(uint32_t a_ui32Item, const float a_afCoordinates[8]) {
    if (a_ui32Item >= m_ui32ItemCount) return false;
    // Stored before they are applied: an item without a brush answers false but keeps the
    // coordinates for a later BuildItem.
    std::memcpy(m_pItems[a_ui32Item].m_afCoordinates, a_afCoordinates, sizeof(m_pItems[a_ui32Item].m_afCoordinates));
    return ApplyItemTextureCoordinates(a_ui32Item);
}

void CBillboardList2d::ApplySlot(SItem& a_Item) {
    if (!a_Item.m_pBrush) return;
    KitTexture* pTexture = a_Item.m_i32Texture >= 0 ? GetTextureAt(uint32_t(a_Item.m_i32Texture)) : nullptr;
    if (a_Item.m_pBrush->m_pTexture == pTexture) return;
    // The brush gets a use of its own, apart from the table's, so emptying the slot does not take
    // the texture from under a brush still showing it.
    if (pTexture) KitTextureAddRef(pTexture);
    Brush2dSetTexture(a_Item.m_pBrush, pTexture);
}

bool CBillboardList2d::SetItemTexture(uint32_t a_ui32Slot, uint32_t a_ui32Item) {
    if (a_ui32Slot >= m_ui32TextureCount || a_ui32Item >= m_ui32ItemCount || !m_pItems[a_ui32Item].m_pBrush)
        return false;
    SItem& item = m_pItems[a_ui32Item];
    item.m_i32Texture = static_cast<int32_t>(a_ui32Slot);
    ApplySlot(item);
    item.m_bVisible = 1;
    return true;
}

bool CBillboardList2d::ClearItem(uint32_t a_ui32Item) {
    if (a_ui32Item >= m_ui32ItemCount) return false;
    SItem& item = m_pItems[a_ui32Item];
    Brush2dDestroy(item.m_pBrush);
    item.m_pBrush = Brush2dCreate();
    item.m_i32Texture = -1;
    // The new brush has neither the list's colour nor the item's coordinates: this call restores
    // the colour and BuildItem the coordinates. The visible mark is left alone.
    SetColour(PackColour(m_aui8Colour));
    return BuildItem(a_ui32Item);
}

bool CBillboardList2d::SetTexture(KitTexture* a_pTexture, uint32_t a_ui32Slot) {
    if (a_ui32Slot >= m_ui32TextureCount) return false;
    KitTexture* pOld = m_ppTextures[a_ui32Slot];
    if (pOld != a_pTexture) {
        // The new texture's use is taken before the old one is given back. Setting the same
        // texture again changes no uses but still brings the items' brushes into line.
        if (a_pTexture) KitTextureAddRef(a_pTexture);
        m_ppTextures[a_ui32Slot] = a_pTexture;
        if (pOld) KitTextureDestroy(pOld);
    }
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i)
        if (m_pItems[i].m_i32Texture == static_cast<int32_t>(a_ui32Slot)) ApplySlot(m_pItems[i]);
    return true;
}

bool CBillboardList2d::ShowItem(uint32_t a_ui32Item) {
    if (a_ui32Item >= m_ui32ItemCount) return false;
    m_pItems[a_ui32Item].m_bVisible = 1;
    return true;
}

bool CBillboardList2d::HideItem(uint32_t a_ui32Item) {
    if (a_ui32Item >= m_ui32ItemCount) return false;
    m_pItems[a_ui32Item].m_bVisible = 0;
    return true;
}
