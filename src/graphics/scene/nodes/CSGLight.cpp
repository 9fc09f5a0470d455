/*
 * Loads, saves and refreshes a scene light whose box tells the light manager how far it reaches.
 * Load reads a record into locals and hands most of it to the light only once the whole record has
 * passed its checks. AfterLoad then shares the light's frame with its components. On later frames
 * Update refreshes the component colours, moves the world box when needed and registers the light
 * with the manager.
 */
#include "graphics/scene/nodes/CSGLight.h"

#include <cstdlib>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CSGLight);

namespace {

constexpr const char* kRecord = "scene light";

// The stream holds the maximum corner before the minimum; WriteBox keeps the same order, so change
// both together.
void ReadBox(CKStream* a_pStream, CAxisAlignedBox* a_pBox) {
    float af[6];
    a_pStream->ReadF32s(af, 6);
    a_pBox->m_Max = CVector3{af[0], af[1], af[2]};
    a_pBox->m_Min = CVector3{af[3], af[4], af[5]};
}

void WriteBox(CKStream* a_pStream, const CAxisAlignedBox& a_Box) {
    const float af[6] = {a_Box.m_Max.x, a_Box.m_Max.y, a_Box.m_Max.z, a_Box.m_Min.x, a_Box.m_Min.y, a_Box.m_Min.z};
    for (float f : af) a_pStream->WriteF32(f);
}

// Tests the division of the remaining bytes without trusting the size: a position past the end
// gives a negative remainder, which is refused before the unsigned comparison could turn it into a
// huge number.
bool FitsStream(CKStream* a_pStream, uint32_t a_ui32Bytes) {
    const int32_t i32Left = a_pStream->GetSize() - a_pStream->Tell();
    return i32Left >= 0 && a_ui32Bytes <= static_cast<uint32_t>(i32Left);
}

}  // namespace

CSGLight::CSGLight()
    : m_ppComponents(nullptr), m_ui32ComponentCount(0), m_ui32Bank(0), m_LocalBox{}, m_WorldBox{}, m_ui32Row(0) {
    m_LightSets.Allocate(2);
}

CSGLight::~CSGLight() { FreeArrays(); }

// Frees only the pointer array, not the components it names. Pointer and counts are reset, so
// Release followed by the destructor frees nothing twice. The light-set list is only emptied.
void CSGLight::FreeArrays() {
    if (m_ppComponents) MemFree(m_ppComponents);
    m_ppComponents = nullptr;
    m_ui32ComponentCount = 0;
    m_LightSets.m_ui32Count = 0;
}

void CSGLight::Release() {
    CSGLeaf::Release();
    FreeArrays();
}

int CSGLight::Notify(int a_iCode) {
    CSGLeaf::Notify(a_iCode);
    // A component reference may be null, so each loop over the components tests its entry; Save
    // still writes the null to keep the count right.
    for (uint32_t i = 0; i < m_ui32ComponentCount; ++i)
        if (m_ppComponents[i]) m_ppComponents[i]->Notify(a_iCode);
    return 1;
}

int CSGLight::Load(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    // The old components and sets go before the first check, so a refusal from here on leaves the
    // light with none.
    FreeArrays();

    const uint32_t ui32Bank = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (ui32Bank > 1) return RefuseRecord(a_pStream, kRecord, "bank %u is neither 0 nor 1", ui32Bank);
    const uint32_t ui32Components = a_pStream->ReadU32();
    // The bank was checked above because it indexes this table. The limit also bounds the
    // allocation: bank 1 with 3 components is refused, bank 0 with 3 is accepted.
    if (ui32Components > kBankComponents[ui32Bank])
        return RefuseRecord(a_pStream, kRecord, "%u components, but a light of bank %u feeds at most %u",
                            ui32Components, ui32Bank, kBankComponents[ui32Bank]);
    CLightComponent** ppComponents = nullptr;
    if (ui32Components) {
        ppComponents = static_cast<CLightComponent**>(MemAlloc(sizeof(CLightComponent*) * ui32Components));
        if (!ppComponents) return RefuseRecord(a_pStream, kRecord, "no memory for %u components", ui32Components);
        for (uint32_t i = 0; i < ui32Components; ++i)
            ppComponents[i] = StreamReadRecordRef<CLightComponent>(a_pStream, kRecord, "component");
    }
    CAxisAlignedBox box;
    ReadBox(a_pStream, &box);
    const uint32_t ui32Sets = a_pStream->ReadU32();
    // From here on a failure must free the local component array and empty the set list, which is
    // filled in place.
    const auto Refuse = [&](int a_iCode) {
        if (ppComponents) MemFree(ppComponents);
        m_LightSets.m_ui32Count = 0;
        return a_iCode;
    };
    if (a_pStream->HasReadError()) return Refuse(kSceneLoadFailed);
    // Each set reference takes 4 bytes and the row after them 4 more, so 3 sets need 16 bytes. The
    // limit is tested first, which keeps the multiplication from overflowing.
    if (ui32Sets > kMaxLightSets || !FitsStream(a_pStream, ui32Sets * 4 + 4))
        return Refuse(RefuseRecord(a_pStream, kRecord, "%u light sets, more than the record holds", ui32Sets));
    if (ui32Sets > m_LightSets.Capacity() && !m_LightSets.Reserve(ui32Sets))
        return Refuse(RefuseRecord(a_pStream, kRecord, "no memory for %u light sets", ui32Sets));
    for (uint32_t i = 0; i < ui32Sets; ++i) m_LightSets[i] =
        StreamReadRecordRef<CLightSet>(a_pStream, kRecord, "light set");
    // The count is raised only after the entries are written, so the list never counts a slot that
    // is still unfilled.
    m_LightSets.m_ui32Count = ui32Sets;
    const int32_t i32RowAt = a_pStream->Tell();
    const uint32_t ui32Row = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return Refuse(kSceneLoadFailed);
    if (ui32Row >= CLightSet::kMaxRows)
        return Refuse(RefuseRecord(a_pStream, kRecord, "row %u at offset %d is beyond the %u rows of a light set",
                                   ui32Row, i32RowAt, CLightSet::kMaxRows));
    // Nothing can fail any more: the light takes over the local array. The world box starts as a
    // copy of the local one and gets its position in the first unfrozen Update.
    m_ppComponents = ppComponents;
    m_ui32ComponentCount = ui32Components;
    m_ui32Bank = ui32Bank;
    m_LocalBox = box;
    m_WorldBox = box;
    m_ui32Row = ui32Row;
    return 1;
}

int CSGLight::Save(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32Bank);
    a_pStream->WriteU32(m_ui32ComponentCount);
    for (uint32_t i = 0; i < m_ui32ComponentCount; ++i) StreamWriteObjectRef(a_pStream, m_ppComponents[i]);
    WriteBox(a_pStream, m_LocalBox);
    a_pStream->WriteU32(m_LightSets.Count());
    for (CLightSet* pSet : m_LightSets) StreamWriteObjectRef(a_pStream, pSet);
    a_pStream->WriteU32(m_ui32Row);
    return 1;
}

int CSGLight::AfterLoad(int a_iKind) {
    CSGLeaf::AfterLoad(a_iKind);
    if (a_iKind == 0)
        for (uint32_t i = 0; i < m_ui32ComponentCount; ++i)
            if (m_ppComponents[i]) m_ppComponents[i]->m_pFrame = m_pFrame;
    return 1;
}

void CSGLight::Update(CRenderList**, CKTimer* a_pFrame, KitCamera*, int, float) {
    // This and the colour update come before the frozen test, so they also happen for a frozen
    // light, which is neither stamped nor registered.
    if (m_pFrame) m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
    for (uint32_t i = 0; i < m_ui32ComponentCount; ++i)
        if (m_ppComponents[i]) m_ppComponents[i]->UpdateColour(a_pFrame);
    if (IsFrozen()) return;
    const bool bMoving = (m_ui32Flags & kFlagMoving) != 0;
    // A light that does not move gets its world box while its stamp is still 0, and normally keeps
    // it afterwards.
    if (bMoving || m_ui16FrameStamp == 0) {
        if (bMoving) {
            // Same extents, centred on the light's own origin.
            const CVector3 half{(m_LocalBox.m_Max.x - m_LocalBox.m_Min.x) * 0.5f,
                                (m_LocalBox.m_Max.y - m_LocalBox.m_Min.y) * 0.5f,
                                (m_LocalBox.m_Max.z - m_LocalBox.m_Min.z) * 0.5f};
            // The centred box replaces the loaded one; centring it again next frame gives the same
            // box. A box from 0 to 4 in x becomes -2 to 2.
            m_LocalBox.m_Max = half;
            m_LocalBox.m_Min = CVector3{-half.x, -half.y, -half.z};
        }
        // Only the translation is applied, so the node's rotation and scale leave the box alone.
        // With x from -2 to 2 and the node at x 10, the world box runs from 8 to 12.
        const CVector3 pos = GetWorldMatrix()->m_Pos;
        Vector3Add(&m_WorldBox.m_Max, &m_LocalBox.m_Max, &pos);
        Vector3Add(&m_WorldBox.m_Min, &m_LocalBox.m_Min, &pos);
    }
    m_ui16FrameStamp = CurrentFrameNumber();
    if (CLightManager* pManager = CLightManager::GetInstance()) pManager->RegisterLight(this);
}
