/*
 * Freezes or thaws a node each frame by testing the main camera's position against a list of zone
 * shapes. Load builds that list aside and swaps it in once every reference has been read. Update
 * asks IsInside, sets the node's own state and, if flagged, that of the sector's background root,
 * and only then runs the base update, which therefore sees this frame's state.
 */
#include "graphics/scene/nodes/CZoneNode.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CBackgroundManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CZoneNode);

namespace {

constexpr const char* kZoneRecord = "zone node";

// The main camera's world position; false without a camera on a frame.
bool ZoneCameraPosition(CVector3* a_pOut) {
    if (!g_pMainCamera) return false;
    KitFrame* pFrame = KitCameraGetFrame(g_pMainCamera);
    if (!pFrame) return false;
    const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
    *a_pOut = CVector3{pLtm->m_afPos[0], pLtm->m_afPos[1], pLtm->m_afPos[2]};
    return true;
}

}  // namespace

CZoneNode::CZoneNode() { m_Zones.Allocate(2); }

CZoneNode::~CZoneNode() { FreePtrArray(m_Zones); }

void CZoneNode::Release() {
    // The array is freed before the base release; the zones themselves are not deleted here.
    FreePtrArray(m_Zones);
    CNode::Release();
}

int CZoneNode::Notify(int a_iCode) {
    CNode::Notify(a_iCode);
    if (a_iCode == 0)
        for (CMultiGeometryBasic* pZone : m_Zones)
            if (pZone) pZone->Notify(a_iCode);
    return 1;
}

int CZoneNode::Save(CKStream* a_pStream, int a_iKind) {
    CNode::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    a_pStream->WriteI32(static_cast<int32_t>(m_Zones.Count()));
    for (CMultiGeometryBasic* pZone : m_Zones) StreamWriteObjectRef(a_pStream, pZone);
    return 1;
}

int CZoneNode::Load(CKStream* a_pStream, int a_iKind) {
    CNode::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    const uint8_t ui8HidesSector = a_pStream->ReadU8();
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (i32Count < 0) return RefuseRecord(a_pStream, kZoneRecord, "zone count %d is negative", i32Count);
    // A zone reference takes 4 bytes, so the count is checked against the data before it sizes an
    // allocation.
    if (!a_pStream->CheckCount(static_cast<uint32_t>(i32Count), 4))
        return RefuseRecord(a_pStream, kZoneRecord, "%d zones cannot fit in the data", i32Count);
    // Zones are gathered in a local array so that a failed reference leaves the current list and
    // flag untouched. It has room for at least 2, even for a count of 0.
    CKArray<CMultiGeometryBasic*, 2> zones;
    if (!zones.Allocate(i32Count > 2 ? static_cast<uint32_t>(i32Count) : 2u))
        return RefuseRecord(a_pStream, kZoneRecord, "no memory for %d zones", i32Count);
    for (int32_t i = 0; i < i32Count; ++i) {
        CMultiGeometryBasic* pZone = StreamReadRecordRef<CMultiGeometryBasic>(a_pStream, kZoneRecord, "zone");
        if (a_pStream->HasReadError()) return kSceneLoadFailed;
        zones.Append(pZone);
    }
    // The flag bit is cleared before the byte is shifted in, so a reload can also turn it off:
    // byte 1 gives 0x1000, byte 0 leaves the bit clear.
    m_ui32Flags = (m_ui32Flags & ~kFlagHidesSector) | (static_cast<uint32_t>(ui8HidesSector) << kHidesSectorShift);
    FreePtrArray(m_Zones);
    // The storage changes hands without a copy. The local pointer is cleared afterwards so that
    // two arrays never own one block.
    m_Zones.m_pData = zones.m_pData;
    m_Zones.m_ui32Capacity = zones.m_ui32Capacity;
    m_Zones.m_ui32Count = zones.m_ui32Count;
    zones.m_pData = nullptr;
    return 1;
}

bool CZoneNode::IsInside(const CVector3& a_Point) const {
    // The first zone that holds the point ends the search, so overlapping zones need no special
    // order. Null entries are skipped.
    for (const CMultiGeometryBasic* pZone : m_Zones)
        if (pZone && pZone->ContainsPoint(a_Point)) return true;
    return false;
}

void CZoneNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                       float a_fMaxDistanceSq) {
    CVector3 camera;
    // The position is read only if the camera gave one; without a camera the node counts as
    // outside and is frozen.
    const bool bInside = ZoneCameraPosition(&camera) && IsInside(camera);
    // The thaw happens here, so a frozen zone node still needs its Update calls to be shown again.
    SetFrozen(!bInside);
    if (m_ui32Flags & kFlagHidesSector) {
        CRenderer* pRenderer = CRenderer::GetInstance();
        CBackgroundManager* pBackgrounds = pRenderer ? pRenderer->GetBackgroundManager() : nullptr;
        const CBackgroundEntry* pEntry = pBackgrounds ? pBackgrounds->GetEntry(GetSectorIndex()) : nullptr;
        // The root gets the same state as this node. If the renderer, manager, entry or root is
        // absent, only this node changes.
        if (pEntry && pEntry->m_pNode) pEntry->m_pNode->SetFrozen(!bInside);
    }
    CNode::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
}
