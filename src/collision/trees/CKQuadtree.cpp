/*
 * Loads a quadtree's references, points, triangles and dirty flags. Each array is read straight
 * after its count, and the triangles are checked against the point count before the rest of the
 * record is read. A refusal on the way goes through Clear, which frees both arrays and drops both
 * references.
 */
#include "collision/trees/CKQuadtree.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKQuadtree);

namespace {
constexpr const char* kQuadtreeRecord = "quadtree";
}

CKQuadtree::CKQuadtree()
    : m_pFirst(nullptr),
      m_pSecond(nullptr),
      m_ui32Value(0),
      m_aui32Values{0, 0, 0},
      m_ui8Dirty(0),
      m_ui8SecondDirty(0) {}

CKQuadtree::~CKQuadtree() { Release(); }

void CKQuadtree::Release() {
    ReleaseRecordArray(m_Points);
    ReleaseRecordArray(m_Triangles);
}

void CKQuadtree::Clear() {
    Release();
    m_pFirst = m_pSecond = nullptr;
}

int CKQuadtree::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_pFirst = StreamReadRecordRef<CKObject>(a_pStream, kQuadtreeRecord, "first");
    m_pSecond = StreamReadRecordRef<CKObject>(a_pStream, kQuadtreeRecord, "second");
    m_ui32Value = a_pStream->ReadU32();
    const uint32_t ui32Points = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_Points, ui32Points, kQuadtreeRecord, "points")) return Clear(), 1;
    const uint32_t ui32Triangles = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_Triangles, ui32Triangles, kQuadtreeRecord, "triangles")) return Clear(), 1;
    // Later code can index the points by these vertices without a check of its own. With 3 points
    // the indices 0 to 2 pass and 3 is refused; with no points, any triangle is refused.
    for (uint32_t i = 0; i < ui32Triangles; ++i)
        for (uint16_t ui16Vertex : m_Triangles[i].m_aui16Vertex)
            if (ui16Vertex >= ui32Points) {
                RefuseCollisionRecord(a_pStream, kQuadtreeRecord, "triangle %u names vertex %u of %u points", i,
                                      ui16Vertex, ui32Points);
                return Clear(), 1;
            }
    a_pStream->ReadArray32(m_aui32Values, 3);
    m_ui8Dirty = a_pStream->ReadU8();
    m_ui8SecondDirty = a_pStream->ReadU8();
    // A stream that fails in these last fields also costs the tree its arrays, which were already
    // read.
    if (a_pStream->HasReadError()) Clear();
    return 1;
}
