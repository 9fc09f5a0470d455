/*
 * Loads a triangle mesh into a single memory block and tests ray segments against it. Load checks
 * sizes and counts before it allocates, and vertex indices before it accepts the mesh, because the
 * ray tests index the vertices unchecked. RayCastTriangles rejects by the box first and then hands
 * over to RayCastTrianglesInFrame, which improves a hit record the caller passes from object to
 * object.
 */
#include "collision/grounds/CCollisionObject.h"

#include "collision/grounds/CCollisionHit.h"
#include "collision/trees/CKQuadtreeAgent.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/CollisionLoadErrors.h"
#include "collision/grounds/TriangleTests.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

namespace {
constexpr const char* kObjectRecord = "collision object";
}  // namespace

CCollisionObject::CCollisionObject()
    : m_pAgent(nullptr),
      m_pGeometry(nullptr),
      m_pTriangles(nullptr),
      m_pSector(nullptr),
      m_Box{},
      m_ui16VertexCount(0),
      m_ui16TriangleCount(0),
      m_ui16QueryStamp(0),
      m_ui16CollisionFlags(0),
      m_ui16SecondFlags(0),
      m_ui8Extra(0),
      m_ui32GeometrySize(0) {}

// The level releases its objects before it destroys them; an object destroyed without
// that still gives its block back.
CCollisionObject::~CCollisionObject() { CCollisionObject::ReleaseData(); }

void CCollisionObject::Release() { ReleaseData(); }

// Vertices and triangles share one block, so a single free covers both pointers. The counts drop
// to zero with them, which leaves a later ray cast no triangles to visit. Calling it twice is
// harmless, as happens when Release is followed by the destructor.
void CCollisionObject::ReleaseData() {
    if (m_pGeometry) MemFree(m_pGeometry);
    m_pGeometry = nullptr;
    m_pTriangles = nullptr;
    m_ui16VertexCount = m_ui16TriangleCount = 0;
}

int CCollisionObject::Notify(int a_iCode) {
    // Codes 4 to 6 skip the registration with the saving manager; other codes reach it.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// The common exit for a failed Load: it also forgets the agent, the sector and the block size.
// Load still returns 1 then, so the failure shows in the stream and not in the result.
void CCollisionObject::DropAll() {
    ReleaseData();
    m_pAgent = nullptr;
    m_pSector = nullptr;
    m_ui32GeometrySize = 0;
}

int CCollisionObject::Load(CKStream* a_pStream, int) {
    ReleaseData();
    const uint32_t ui32Size = a_pStream->ReadU32();
    const uint16_t ui16Triangles = a_pStream->ReadU16();
    const uint16_t ui16Vertices = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return DropAll(), 1;
    const uint32_t ui32Needed = MeshBytes(ui16Vertices, ui16Triangles);
    // The size is compared first so that the unsigned subtraction cannot wrap below zero.
    if (ui32Size < ui32Needed || ui32Size - ui32Needed > kMaxExtraGeometry) {
        RefuseCollisionRecord(a_pStream, kObjectRecord,
                              "geometry block of %u bytes for %u vertices and %u triangles (%u bytes)", ui32Size,
                              ui16Vertices, ui16Triangles, ui32Needed);
        return DropAll(), 1;
    }
    // A triangle takes three 16-bit indices (6 bytes) and a vertex three 32-bit words (12 bytes),
    // so 4 vertices and 2 triangles need 60 bytes. Both counts are 16-bit, so the sum cannot
    // overflow.
    if (!a_pStream->CheckCount(6u * ui16Triangles + 12u * ui16Vertices, 1)) {
        RefuseCollisionRecord(a_pStream, kObjectRecord, "%u triangles and %u vertices do not fit in the stream",
                              ui16Triangles, ui16Vertices);
        return DropAll(), 1;
    }
    if (ui32Size) {
        m_pGeometry = static_cast<uint8_t*>(MemAlloc(ui32Size));
        if (!m_pGeometry) {
            RefuseCollisionRecord(a_pStream, kObjectRecord, "no memory for a geometry block of %u bytes", ui32Size);
            return DropAll(), 1;
        }
    }
    m_ui32GeometrySize = ui32Size;
    m_ui16VertexCount = ui16Vertices;
    m_ui16TriangleCount = ui16Triangles;
    // In memory the vertices come first: with 4 of them the triangles begin at byte 48. The stream
    // has the opposite order, so the triangles are read first.
    m_pTriangles = ui32Size ? reinterpret_cast<CCollisionTriangle*>(m_pGeometry + 12u * ui16Vertices) : nullptr;
    if (ui16Triangles) a_pStream->ReadArray16(m_pTriangles, 3u * ui16Triangles);
    if (ui16Vertices) a_pStream->ReadArray32(m_pGeometry, 3u * ui16Vertices);
    if (a_pStream->HasReadError()) return DropAll(), 1;
    // With 4 vertices the indices 0 to 3 pass and 4 is refused; a mesh with triangles but no
    // vertices fails at its first index.
    for (uint32_t i = 0; i < ui16Triangles; ++i)
        for (uint16_t ui16Vertex : m_pTriangles[i].m_aui16Vertex)
            if (ui16Vertex >= ui16Vertices) {
                RefuseCollisionRecord(a_pStream, kObjectRecord, "triangle %u names vertex %u of %u", i, ui16Vertex,
                                      ui16Vertices);
                return DropAll(), 1;
            }
    a_pStream->ReadArray32(&m_Box, 6);
    m_ui16SecondFlags = a_pStream->ReadU16();
    m_ui16CollisionFlags = a_pStream->ReadU16();
    m_ui8Extra = a_pStream->ReadU8();
    m_pAgent = StreamReadRecordRef<CKQuadtreeAgent>(a_pStream, kObjectRecord, "agent");
    m_pSector = StreamReadRecordRef<CKSector>(a_pStream, kObjectRecord, "sector");
    m_ui16QueryStamp = 0;
    if (a_pStream->HasReadError()) DropAll();
    return 1;
}

// Copies just the kEnabledBit bit of the argument and keeps the other flags. A non-zero argument
// without that bit disables the object.
void CCollisionObject::SetEnabled(uint8_t a_ui8Enabled) {
    m_ui16CollisionFlags = static_cast<uint16_t>((m_ui16CollisionFlags & ~kEnabledBit) | (a_ui8Enabled & kEnabledBit));
    if (CKLevel* pLevel = CKYellowPages::GetLevel()) pLevel->SetChangeBit0();
}

uint16_t CCollisionObject::GetSectorIndex() const {
    // An object without a sector answers 0, the same as one in the sector with index 0.
    return m_pSector ? static_cast<uint16_t>(m_pSector->m_i16Index) : 0;
}

bool CCollisionObject::RayCastTriangles(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull,
                                        float a_fLow, float a_fHigh) {
    // The box test spares the triangle loop for segments that miss the whole mesh.
    if (!m_Box.IntersectsSegment(&a_pRay->m_Origin, &a_pRay->m_Delta)) return false;
    return RayCastTrianglesInFrame(a_pRay, a_pHit, a_ui8Cull, a_fLow, a_fHigh);
}

bool CCollisionObject::RayCastTrianglesInFrame(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull,
                                               float a_fLow, float a_fHigh) {
    const CVector3* pVertices = GetVertices();
    bool bHit = false;
    for (uint16_t i = 0; i < m_ui16TriangleCount; ++i) {
        const uint16_t* pIndex = m_pTriangles[i].m_aui16Vertex;
        float fT;
        if (!triangle_tests::MeetsSegment(pVertices[pIndex[0]], pVertices[pIndex[1]], pVertices[pIndex[2]], *a_pRay,
                                          a_ui8Cull, a_fLow, a_fHigh, &fT))
            continue;
        // The distance may already hold a nearer hit from another object, so the caller must reset
        // the record before the first one. Starting at 0.5, triangles met at 0.7, 0.3 and 0.3
        // leave the second as the hit, since a tie does not replace it.
        if (fT < a_pHit->m_fDistance) {
            a_pHit->m_fDistance = fT;
            a_pHit->m_i32Index = i;
            bHit = true;
        }
    }
    // Set only after an improvement, so the object and the triangle index keep belonging together.
    // False means no nearer hit here, even if a triangle was met.
    if (bHit) a_pHit->m_pObject = this;
    return bHit;
}
