/*
 * Hands shadow instances to registered casters, settles each frame which of them draw, and submits
 * the result as textured quads. A caster with a place sits in one singly linked list, of active
 * slots or of pending records, one list of each per class, with free lists feeding both. AddCaster
 * and RemoveCaster move casters in and out; Update reshuffles the lists and lets the active
 * instances fill m_pQuads from the front; Draw then turns the first m_ui32Drawn quads into
 * immediate-mode batches. Load has to come first: until it sets the cell count, AddCaster refuses
 * every caster.
 */
#include "graphics/shadows/CKSrvShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKSrvShadow);

CKSrvShadow* CKSrvShadow::Get() { return dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow()); }

namespace {
constexpr const char* kSrvShadowRecord = "CKSrvShadow";
// Quads per immediate-mode batch (4 vertices each, at most 65535 vertices).
constexpr uint32_t kShadowQuadsPerBatch = 4096;
}  // namespace

CKSrvShadow::CKSrvShadow()
    : m_ui32InstanceCount(0),
      m_ui32PendingCount(0),
      m_pShadowNode(nullptr),
      m_pParticles(nullptr),
      m_pTexture(nullptr),
      m_pCells(nullptr),
      m_pInstances(nullptr),
      m_pSlots(nullptr),
      m_pFreeSlots(nullptr),
      m_apActive{nullptr, nullptr},
      m_pPendingRecords(nullptr),
      m_pFreePending(nullptr),
      m_apPending{nullptr, nullptr},
      m_ui8Loaded(0),
      m_ui8CellCount(0),
      m_aui8Unused{0, 0},
      m_fLift(0.0f),
      m_bTablesBuilt(false),
      m_pQuads(nullptr),
      m_ui32Drawn(0),
      m_CameraPosition{0.0f, 0.0f, 0.0f} {}

CKSrvShadow::~CKSrvShadow() { FreeTables(); }

namespace {
template <class T>
void DeleteArray(T*& a_pArray) {
    delete[] a_pArray;
    a_pArray = nullptr;
}
}  // namespace

// Leaves everything null or zero, so it can run again or on a service that never loaded. It
// touches no caster: those still listed have to be unregistered first, or their flag stays set and
// AddCaster turns them away.
void CKSrvShadow::FreeTables() {
    if (m_pInstances)
        for (uint32_t i = 0; i < m_ui32InstanceCount; ++i) delete m_pInstances[i];
    DeleteArray(m_pInstances);
    DeleteArray(m_pSlots);
    DeleteArray(m_pPendingRecords);
    DeleteArray(m_pCells);
    DeleteArray(m_pQuads);
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
    m_pFreeSlots = nullptr;
    m_apActive[0] = m_apActive[1] = nullptr;
    m_pFreePending = nullptr;
    m_apPending[0] = m_apPending[1] = nullptr;
    m_ui32InstanceCount = m_ui32PendingCount = 0;
    m_ui8CellCount = 0;
    m_ui32Drawn = 0;
    m_bTablesBuilt = false;
}

// UnregisterAll walks the slots and records that FreeTables deletes, so it has to run first.
void CKSrvShadow::Release() {
    UnregisterAll();
    FreeTables();
}

// Reads the whole record into locals and replaces the tables only at the end, so a refused record
// leaves those of an earlier load as they were. Kinds other than 0 succeed without reading.
int CKSrvShadow::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    uint32_t ui32Instances = a_pStream->ReadU32();
    uint32_t ui32Pending = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvShadowRecord, "the record is cut short");
    if (ui32Instances > kMaxInstances)
        return RefuseRecord(a_pStream, kSrvShadowRecord, "instance count %u is past the limit of %u", ui32Instances,
                            kMaxInstances);
    if (ui32Pending > kMaxPending)
        return RefuseRecord(a_pStream, kSrvShadowRecord, "pending count %u is past the limit of %u", ui32Pending, kMaxPending);
    CSGLeaf* pNode = StreamReadRecordRef<CSGLeaf>(a_pStream, kSrvShadowRecord, "shadow node");
    CParticleGeometry* pParticles =
        StreamReadRecordRef<CParticleGeometry>(a_pStream, kSrvShadowRecord, "shadow particles");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    // The texture belongs to this call until m_pTexture takes it over, so each later failure has
    // to destroy it.
    auto Refuse = [&](int a_iCode) {
        if (pTexture) KitTextureDestroy(pTexture);
        return a_iCode;
    };
    uint8_t ui8Cells = a_pStream->ReadU8();
    // A cell is four 32-bit floats, 16 bytes, so 4 cells need 64 bytes.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Cells, 16))
        return Refuse(RefuseRecord(a_pStream, kSrvShadowRecord, "cell table of %u cells is past the end of the record",
                                   ui8Cells));
    std::vector<float> cells(4u * ui8Cells);
    for (float& f : cells) f = a_pStream->ReadF32();
    uint8_t aui8Bytes[2];
    aui8Bytes[0] = a_pStream->ReadU8();
    aui8Bytes[1] = a_pStream->ReadU8();
    float fLift = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return Refuse(RefuseRecord(a_pStream, kSrvShadowRecord, "the record is cut short"));

    // Everything read: replace what an earlier load built.
    UnregisterAll();
    FreeTables();
    m_ui32InstanceCount = ui32Instances;
    m_pInstances = new CKShadowInstance*[ui32Instances + 1];
    m_pSlots = new InstanceSlot[ui32Instances + 1];
    m_pQuads = new ShadowQuad[ui32Instances + 1];
    // Pushing from the last index down makes entry 0 the head of the free list: with 3 instances
    // the pushes are 2, 1, 0 and AddCaster takes 0 first.
    for (uint32_t i = ui32Instances; i-- > 0;) {
        m_pInstances[i] = new CKShadowInstance(this);
        m_pSlots[i] = {m_pFreeSlots, m_pInstances[i], nullptr, nullptr, nullptr};
        m_pFreeSlots = &m_pSlots[i];
    }
    m_ui32PendingCount = ui32Pending;
    m_pPendingRecords = new PendingRecord[ui32Pending + 1];
    for (uint32_t i = ui32Pending; i-- > 0;) {
        m_pPendingRecords[i] = {m_pFreePending, nullptr, nullptr, nullptr};
        m_pFreePending = &m_pPendingRecords[i];
    }
    m_pShadowNode = pNode;
    m_pParticles = pParticles;
    m_pTexture = pTexture;
    m_ui8CellCount = ui8Cells;
    m_pCells = new float[cells.size() + 1];
    std::copy(cells.begin(), cells.end(), m_pCells);
    std::copy(aui8Bytes, aui8Bytes + 2, m_aui8Unused);
    m_fLift = fLift;
    m_ui8Loaded = 1;
    m_bTablesBuilt = true;
    return 1;
}

int CKSrvShadow::AfterLoad(int a_iKind) {
    m_ui8Loaded = 0;
    return CKService::AfterLoad(a_iKind);
}

void CKSrvShadow::ResetToInitial() {
    if (m_pShadowNode && m_pShadowNode->GetFrame()) m_pShadowNode->ResetMatrix();
}

void CKSrvShadow::StopRunning() { UnregisterAll(); }

int CKSrvShadow::Init() {
    CKYellowPages::SetSrvShadow(this);
    return 1;
}

int CKSrvShadow::Shutdown() {
    if (CKYellowPages::GetSrvShadow() == this) CKYellowPages::SetSrvShadow(nullptr);
    return 1;
}

// A stamp of 0 counts as not drawn, whatever the frame number. Without a renderer the current
// frame is taken as 1.
bool CKSrvShadow::WasDrawn(const CSGLeaf* a_pNode) {
    CRenderer* pRenderer = CRenderer::GetInstance();
    uint16_t ui16Frame = pRenderer ? pRenderer->GetFrameNumber() : 1;
    return a_pNode->m_ui16FrameStamp != 0 && a_pNode->m_ui16FrameStamp == ui16Frame;
}

// Measures from the position Update cached, so between updates the answer is as old as the last
// one.
float CKSrvShadow::DistanceToCamera(const CSGLeaf* a_pNode) const {
    const CVector3& pos = a_pNode->GetWorldMatrix()->m_Pos;
    CVector3 diff = {pos.x - m_CameraPosition.x, pos.y - m_CameraPosition.y, pos.z - m_CameraPosition.z};
    return std::sqrt(Vector3LengthSquared(&diff));
}

// Decides whether a waiting caster may inherit the slot RemoveCaster frees. Here m_ui8Always
// waives only the distance; the promotion loop in Update has its own test, where it waives the
// drawn check and the distance still counts.
bool CKSrvShadow::MayTakeSlot(const PendingRecord* a_pRecord) const {
    if (!WasDrawn(a_pRecord->m_pNode)) return false;
    return a_pRecord->m_pComponent->m_ui8Always ||
           DistanceToCamera(a_pRecord->m_pNode) <= a_pRecord->m_pComponent->m_fMaxDistance;
}

// Both list walks stop at a fixed count, so even siblings linked into a ring come to an end.
void CKSrvShadow::MarkRenderables(CSGLeaf* a_pNode, bool a_bRecursive) {
    if (a_pNode->IsKindOf(CNode::kClassId)) {
        uint32_t ui32Walked = 0;
        for (CGeometry* p = static_cast<CNode*>(a_pNode)->m_pFirstRenderable; p && ui32Walked < CNode::kMaxRenderables;
             p = p->m_pNextGeometry, ++ui32Walked) {
            CMaterial* pMaterial = p->GetMaterial();
            uint32_t ui32Kind = pMaterial ? pMaterial->GetKind() : 0;
            // Material kinds 7 to 11 keep their flags. A renderable without a material counts as
            // kind 0 and is changed.
            if (ui32Kind < 7 || ui32Kind > 11)
                p->m_ui32Flags = (p->m_ui32Flags | kCasterRenderableSet) & ~kCasterRenderableClear;
        }
    }
    if (!a_bRecursive || !a_pNode->IsKindOf(CSGBranch::kClassId)) return;
    uint32_t ui32Walked = 0;
    for (CSGLeaf* p = static_cast<CSGBranch*>(a_pNode)->m_pFirstChild; p && ui32Walked < CSGBranch::kMaxChildren;
         p = p->m_pNext, ++ui32Walked)
        MarkRenderables(p, true);
}

// Gives the caster the slot passed in, else a free slot, else a pending record. Promotion calls it
// again with a_iForce 1, because a waiting caster already carries the registered flag and would be
// turned away.
void CKSrvShadow::AddCaster(CKShadowCpnt* a_pComponent, CSGLeaf* a_pNode, CKShadowCaster* a_pCaster, int a_iForce,
                            InstanceSlot* a_pSlot, int a_iRecursive) {
    if (!a_pComponent || !a_pNode || !a_pCaster) return;
    if (a_pCaster->m_ui8Registered && a_iForce != 1) return;
    // Checked before anything changes, since the class indexes the two-entry list arrays and the
    // cell indexes the table. With 4 cells, 0 to 3 are valid.
    if (a_pComponent->m_ui8Cell >= m_ui8CellCount || a_pComponent->m_ui8Class > 1) {
        ReportRecordFault("CKShadowCpnt", "texture cell %u is past the %u cells of the shadow texture",
                            a_pComponent->m_ui8Cell, m_ui8CellCount);
        return;
    }
    a_pCaster->m_ui8Registered = 1;
    MarkRenderables(a_pNode, a_iRecursive == 1);

    InstanceSlot* pSlot = a_pSlot;
    if (!pSlot && m_pFreeSlots) {
        pSlot = m_pFreeSlots;
        m_pFreeSlots = pSlot->m_pNext;
    }
    uint8_t ui8Class = a_pComponent->m_ui8Class;
    if (pSlot) {
        pSlot->m_pInstance->Start(a_pComponent, a_pNode, a_pCaster);
        pSlot->m_pComponent = a_pComponent;
        pSlot->m_pNode = a_pNode;
        pSlot->m_pCaster = a_pCaster;
        // Starting as visible means an instance that draws nothing in its first update is demoted
        // at once instead of holding the slot.
        pSlot->m_pInstance->m_ui8Visible = 1;
        pSlot->m_pInstance->Reset(0);
        pSlot->m_pNext = m_apActive[ui8Class];
        m_apActive[ui8Class] = pSlot;
        return;
    }
    PendingRecord* pRecord = m_pFreePending;
    if (!pRecord) return;  // registered, but not queued
    m_pFreePending = pRecord->m_pNext;
    *pRecord = {m_apPending[ui8Class], a_pComponent, a_pNode, a_pCaster};
    m_apPending[ui8Class] = pRecord;
}

// Moves an active caster to the front of its class's pending list and frees its slot; it stays
// registered throughout. The record is obtained before the slot is unlinked, so running out of
// records changes nothing.
void CKSrvShadow::Demote(CSGLeaf* a_pNode, CKShadowCpnt* a_pComponent) {
    uint8_t ui8Class = a_pComponent->m_ui8Class;
    // ppLink is the link leading to the slot, either the list head or a predecessor's m_pNext, so
    // unlinking needs no special case for the first entry.
    InstanceSlot** ppLink = &m_apActive[ui8Class];
    while (*ppLink && (*ppLink)->m_pNode != a_pNode) ppLink = &(*ppLink)->m_pNext;
    InstanceSlot* pSlot = *ppLink;
    if (!pSlot) return;
    // Without a free record the caster keeps its instance.
    PendingRecord* pRecord = m_pFreePending;
    if (!pRecord) return;
    m_pFreePending = pRecord->m_pNext;
    pSlot->m_pInstance->Reset(1);
    *ppLink = pSlot->m_pNext;
    *pRecord = {m_apPending[ui8Class], pSlot->m_pComponent, pSlot->m_pNode, pSlot->m_pCaster};
    m_apPending[ui8Class] = pRecord;
    pSlot->m_pComponent = nullptr;
    pSlot->m_pNode = nullptr;
    pSlot->m_pCaster = nullptr;
    pSlot->m_pInstance->m_pComponent = nullptr;
    pSlot->m_pNext = m_pFreeSlots;
    m_pFreeSlots = pSlot;
}

// Takes the caster out of the list that holds it and passes on a slot that comes free. The
// component's class picks the lists to search, so it must still be the class the caster was added
// with.
void CKSrvShadow::RemoveCaster(CKShadowCaster* a_pCaster, CKShadowCpnt* a_pComponent) {
    if (!a_pCaster || !a_pComponent || a_pComponent->m_ui8Class > 1) return;
    uint8_t ui8Class = a_pComponent->m_ui8Class;
    InstanceSlot** ppLink = &m_apActive[ui8Class];
    while (*ppLink && (*ppLink)->m_pCaster != a_pCaster) ppLink = &(*ppLink)->m_pNext;
    InstanceSlot* pSlot = *ppLink;
    if (!pSlot) {
        for (PendingRecord** ppRecord = &m_apPending[ui8Class]; *ppRecord; ppRecord = &(*ppRecord)->m_pNext) {
            PendingRecord* pRecord = *ppRecord;
            if (pRecord->m_pCaster != a_pCaster) continue;
            a_pCaster->m_ui8Registered = 0;
            *ppRecord = pRecord->m_pNext;
            *pRecord = {m_pFreePending, nullptr, nullptr, nullptr};
            m_pFreePending = pRecord;
            return;
        }
        return;
    }
    a_pCaster->m_ui8Registered = 0;
    *ppLink = pSlot->m_pNext;
    pSlot->m_pComponent = nullptr;
    pSlot->m_pNode = nullptr;
    pSlot->m_pCaster = nullptr;
    pSlot->m_pInstance->m_pComponent = nullptr;

    // Only the first record of each pending list is tried, class 0 first. If neither may take the
    // slot it goes to the free list, and casters further back wait for Update.
    for (int iClass = 0; iClass < 2; ++iClass) {
        PendingRecord* pRecord = m_apPending[iClass];
        if (!pRecord || !MayTakeSlot(pRecord)) continue;
        m_apPending[iClass] = pRecord->m_pNext;
        // Copied because the record is cleared and recycled before AddCaster gets the pointers.
        PendingRecord taker = *pRecord;
        *pRecord = {m_pFreePending, nullptr, nullptr, nullptr};
        m_pFreePending = pRecord;
        AddCaster(taker.m_pComponent, taker.m_pNode, taker.m_pCaster, 1, pSlot);
        return;
    }
    pSlot->m_pNext = m_pFreeSlots;
    m_pFreeSlots = pSlot;
}

// Clears the flag of each listed caster so that it can register again. This writes through the
// stored pointers, so an object that casts has to be removed before it is destroyed.
void CKSrvShadow::UnregisterAll() {
    for (int iClass = 0; iClass < 2; ++iClass) {
        while (InstanceSlot* pSlot = m_apActive[iClass]) {
            m_apActive[iClass] = pSlot->m_pNext;
            pSlot->m_pInstance->Reset(1);
            pSlot->m_pInstance->m_pComponent = nullptr;
            if (pSlot->m_pCaster) pSlot->m_pCaster->m_ui8Registered = 0;
            pSlot->m_pComponent = nullptr;
            pSlot->m_pNode = nullptr;
            pSlot->m_pCaster = nullptr;
            pSlot->m_pNext = m_pFreeSlots;
            m_pFreeSlots = pSlot;
        }
        while (PendingRecord* pRecord = m_apPending[iClass]) {
            m_apPending[iClass] = pRecord->m_pNext;
            if (pRecord->m_pCaster) pRecord->m_pCaster->m_ui8Registered = 0;
            *pRecord = {m_pFreePending, nullptr, nullptr, nullptr};
            m_pFreePending = pRecord;
        }
    }
    m_ui32Drawn = 0;
}

// The order matters: demotions free slots, promotion hands them out with class 0 first, and only
// then do the instances run. A non-zero timer state returns before m_ui32Drawn is cleared, so Draw
// keeps showing the previous quads.
void CKSrvShadow::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != 0) return;
    const CVector3* pCamera = srv_camera::GetCameraPosition();
    m_CameraPosition = pCamera ? *pCamera : CVector3{0.0f, 0.0f, 0.0f};
    m_ui32Drawn = 0;

    // A waiting class-0 caster that could draw pushes out the class-1 caster beside it.
    if (!m_pFreeSlots && m_apPending[0] && m_apActive[1]) {
        PendingRecord* pPending = m_apPending[0];
        InstanceSlot* pActive = m_apActive[1];
        // The lists are walked in step and paired by position: with A, B waiting and X, Y active,
        // if only B is drawn and near, Y is demoted and X stays. The next links are read first
        // because Demote moves the slot to the free list.
        while (pPending && pActive) {
            PendingRecord* pNextPending = pPending->m_pNext;
            InstanceSlot* pNextActive = pActive->m_pNext;
            if (WasDrawn(pPending->m_pNode) &&
                DistanceToCamera(pPending->m_pNode) <= pPending->m_pComponent->m_fMaxDistance)
                Demote(pActive->m_pNode, pActive->m_pComponent);
            pPending = pNextPending;
            pActive = pNextActive;
        }
    }

    if (m_ui32InstanceCount != 0) {
        for (int iClass = 0; iClass < 2; ++iClass) {
            PendingRecord* pRecord = m_apPending[iClass];
            PendingRecord** ppLink = &m_apPending[iClass];
            while (pRecord) {
                PendingRecord* pNext = pRecord->m_pNext;
                if ((WasDrawn(pRecord->m_pNode) || pRecord->m_pComponent->m_ui8Always) &&
                    DistanceToCamera(pRecord->m_pNode) < pRecord->m_pComponent->m_fMaxDistance) {
                    *ppLink = pNext;
                    PendingRecord taker = *pRecord;
                    *pRecord = {m_pFreePending, nullptr, nullptr, nullptr};
                    m_pFreePending = pRecord;
                    // With no free slot, AddCaster takes back the record just released and puts
                    // the caster at the front. If A, B, C all qualify and no slot is free, the
                    // list passes through A, B, C and B, A, C and ends as C, B, A; each is still
                    // visited once, because pNext was read beforehand.
                    AddCaster(taker.m_pComponent, taker.m_pNode, taker.m_pCaster, 1);
                    // A caster that went back to its list sits at the front, before ppLink.
                    if (m_apPending[iClass] && m_apPending[iClass]->m_pCaster == taker.m_pCaster &&
                        ppLink == &m_apPending[iClass])
                        ppLink = &m_apPending[iClass]->m_pNext;
                } else {
                    ppLink = &pRecord->m_pNext;
                }
                pRecord = pNext;
            }
        }
    }

    // Each instance writes into the next unused quad and the count advances only if it drew, so
    // the quad of one that did not is overwritten by the next. Each slot is visited once, which
    // keeps the index below the instance count.
    for (int iClass = 0; iClass < 2; ++iClass) {
        InstanceSlot* pSlot = m_apActive[iClass];
        while (pSlot) {
            InstanceSlot* pNext = pSlot->m_pNext;
            CKShadowInstance* pInstance = pSlot->m_pInstance;
            ShadowQuad& quad = m_pQuads[m_ui32Drawn];
            if (pInstance->Update(a_pFrame, &quad.m_Matrix, quad.m_afTexCoords, &quad.m_Color) == 0) {
                pInstance->m_ui8Visible = 1;
                ++m_ui32Drawn;
            } else if (pInstance->m_ui8Visible) {
                // Matters when Demote finds no free record: the instance then stays active, and no
                // new attempt is made until it has drawn again.
                pInstance->m_ui8Visible = 0;
                Demote(pSlot->m_pNode, pSlot->m_pComponent);
            }
            pSlot = pNext;
        }
    }

    if (m_pShadowNode) {
        if (m_ui32Drawn == 0)
            m_pShadowNode->m_ui32Flags |= CSGLeaf::kFlagFrozen;
        else
            m_pShadowNode->m_ui32Flags &= ~CSGLeaf::kFlagFrozen;
    }
}

void CKSrvShadow::DrawShadows(KitCamera* a_pCamera) {
    if (CKSrvShadow* pService = CKSrvShadow::Get()) pService->Draw(a_pCamera);
}

void CKSrvShadow::Draw(KitCamera* a_pCamera) {
    if (m_ui32Drawn == 0 || !m_pQuads || !a_pCamera) return;
    CRenderer* pRenderer = CRenderer::GetInstance();
    // The camera update opens before the states are pushed, so a failure here leaves nothing to
    // undo. The end of the method closes both in reverse order.
    if (!pRenderer || !KitCameraBeginUpdate(a_pCamera)) return;
    pRenderer->PushRenderStates();
    pRenderer->SetBlendMode(1);
    // Depth is tested but not written: nearer geometry hides a shadow, while overlapping shadows
    // do not cut into each other.
    pRenderer->SetDepthWrite(false);
    pRenderer->SetAlphaTest(false);
    pRenderer->WriteKitState(KIT_RS_ZTESTENABLE, 1);
    pRenderer->WriteKitState(KIT_RS_FOGENABLE, 0);
    pRenderer->WriteKitState(KIT_RS_CULLMODE, 1);
    pRenderer->WriteKitState(KIT_RS_TEXTURERASTER,
                             reinterpret_cast<uintptr_t>(m_pTexture ? m_pTexture->m_pRaster : nullptr));

    std::vector<KitIm3DVertex> vertices;
    std::vector<uint16_t> indices;
    // A full batch uses vertices 0 to 16383, which fit the 16-bit indices. Load allows at most
    // 1024 instances, so one batch is enough.
    for (uint32_t ui32First = 0; ui32First < m_ui32Drawn; ui32First += kShadowQuadsPerBatch) {
        uint32_t ui32Count = m_ui32Drawn - ui32First < kShadowQuadsPerBatch ? m_ui32Drawn - ui32First : kShadowQuadsPerBatch;
        vertices.clear();
        indices.clear();
        for (uint32_t i = 0; i < ui32Count; ++i) {
            const ShadowQuad& quad = m_pQuads[ui32First + i];
            const CMatrix& m = quad.m_Matrix;
            static const float s_afCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            uint16_t ui16Base = static_cast<uint16_t>(vertices.size());
            for (int c = 0; c < 4; ++c) {
                // Corners lie half of Right and Up to either side of m_Pos, so those rows hold the
                // full sides of the quad: a Right of length 2 reaches 1 each way.
                float fR = s_afCorners[c][0], fU = s_afCorners[c][1];
                KitIm3DVertex v;
                v.pos[0] = m.m_Pos.x + m.m_Right.x * fR + m.m_Up.x * fU;
                v.pos[1] = m.m_Pos.y + m.m_Right.y * fR + m.m_Up.y * fU;
                v.pos[2] = m.m_Pos.z + m.m_Right.z * fR + m.m_Up.z * fU;
                v.normal[0] = m.m_At.x, v.normal[1] = m.m_At.y, v.normal[2] = m.m_At.z;
                v.rgba[0] = quad.m_Color.r, v.rgba[1] = quad.m_Color.g, v.rgba[2] = quad.m_Color.b;
                v.rgba[3] = quad.m_Color.a;
                v.u = fR < 0.0f ? quad.m_afTexCoords[0] : quad.m_afTexCoords[2];
                v.v = fU < 0.0f ? quad.m_afTexCoords[1] : quad.m_afTexCoords[3];
                vertices.push_back(v);
            }
            // Two triangles sharing the diagonal 0-2. For the second quad the base is 4, giving 4,
            // 5, 6 and 4, 6, 7.
            for (uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(ui16Base + k));
        }
        // The corners already include the quad's matrix, so none is passed. A batch whose
        // transform fails is skipped, along with its end call.
        if (KitIm3DTransform(vertices.data(), static_cast<int32_t>(vertices.size()), nullptr,
                             KIT_IM3D_VERTEXALPHA | KIT_IM3D_VERTEXRGBA | KIT_IM3D_VERTEXUV)) {
            KitIm3DRenderIndexedPrimitive(KIT_PRIM_TRILIST, indices.data(), static_cast<int32_t>(indices.size()));
            KitIm3DEnd();
        }
    }
    pRenderer->PopRenderStates();
    KitCameraEndUpdate(a_pCamera);
}
