#pragma once
// What every collision object shares: a triangle mesh in one geometry block (vertices,
// then triangles, then whatever a subclass keeps after them), its bounding box, its
// collision flags (bit 0 enabled, the others layer bits for the query filters) and the
// sector it belongs to. The collision cells of a sector list the objects; the queries
// call their ray tests and transforms.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/interfaces/CKKlusterElement.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/objects/CKObject.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

struct CCollisionHit;
struct CKRaySegment;
struct CMatrix;
class CKQuadtreeAgent;
class CKSector;

class CCollisionObject : public CKObject, public CKKlusterElement {
    K_DECLARE_ABSTRACT_CLASS(CCollisionObject, CKObject)
public:
    static constexpr uint16_t kEnabledBit = 0x1;
    // Room a subclass may keep after the triangles in the geometry block: four bytes per
    // free edge and twelve per height wall, at most 65,535 of each.
    static constexpr uint32_t kMaxExtraGeometry = 16u * 0xFFFFu;
    // How far the ray tests shrink (meshes) or widen (grounds and walls) the triangles
    // and the segment.
    static constexpr float kRayMargin = 0.00001f;

    CCollisionObject();
    ~CCollisionObject() override;

    void Release() override;
    // Codes 4 to 6 are the saving passes; any other registers the object with the saving
    // manager. Answers 1.
    int Notify(int a_iCode) override;
    // The shared record, whatever the kind. A block too small for what the record declares
    // (or larger than any subclass could use), a count the stream cannot hold, a triangle
    // naming a vertex past the count, or a reference of the wrong kind is refused, and the
    // object keeps no geometry and no links.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Null: the vertices are in world space.
    virtual const CMatrix* GetMatrix() const { return nullptr; }
    virtual const CMatrix* GetInverseMatrix() const { return nullptr; }
    // True when the object improved the hit (which then holds it). The cull flag leaves
    // out triangles met from behind.
    virtual bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) = 0;
    // Moving objects follow their owner; static ones do nothing.
    virtual void SyncTransform(uint8_t) {}
    // Frees the geometry block and zeroes the triangle pointer and both counts; a second
    // call frees nothing.
    virtual void ReleaseData();

    // What the collision cells ask: each synchronisation pass hands its stamp to
    // SyncTransform; the lists of enabled objects keep those with bit 0 set, highest box
    // bottom first.
    int QueryValue(uint8_t a_ui8Stamp) override {
        SyncTransform(a_ui8Stamp);
        return 1;
    }
    bool IsActiveElement() const override { return IsEnabled(); }
    float GetSortValue() const override { return m_Box.m_Min.y; }

    // Bit 0 of the collision flags; the level rebuilds its lists of enabled grounds at the
    // next synchronisation pass.
    void SetEnabled(uint8_t a_ui8Enabled);
    bool IsEnabled() const { return (m_ui16CollisionFlags & kEnabledBit) != 0; }
    // The number of the object's sector (0 when it names none).
    uint16_t GetSectorIndex() const;

    const CVector3* GetVertices() const { return reinterpret_cast<const CVector3*>(m_pGeometry); }
    // Bytes of vertices and triangles: the least a geometry block must hold.
    static uint32_t MeshBytes(uint32_t a_ui32Vertices, uint32_t a_ui32Triangles) {
        return 12u * a_ui32Vertices + ((6u * a_ui32Triangles + 3u) & ~3u);
    }

    CKQuadtreeAgent* m_pAgent;
    uint8_t* m_pGeometry;
    CCollisionTriangle* m_pTriangles;
    CKSector* m_pSector;
    CAxisAlignedBox m_Box;
    uint16_t m_ui16VertexCount;
    uint16_t m_ui16TriangleCount;
    uint16_t m_ui16QueryStamp;
    uint16_t m_ui16CollisionFlags;
    uint16_t m_ui16SecondFlags;
    uint8_t m_ui8Extra;
    uint32_t m_ui32GeometrySize;  // as the record gives it; what Save writes back

protected:
    // The segment test over every triangle in stored order. The margins shrink (a_fLow
    // above 0, a_fHigh below 1) or widen the triangle and the segment: u within
    // [a_fLow, a_fHigh], v at least a_fLow, u + v at most a_fHigh, t strictly between.
    bool RayCastTriangles(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull, float a_fLow,
                          float a_fHigh);
    // The same test without the box: for a ray already carried into the mesh's frame.
    bool RayCastTrianglesInFrame(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull, float a_fLow,
                                 float a_fHigh);
    // A refused record keeps nothing: no geometry (ReleaseData), no links, no block size.
    void DropAll();
};
