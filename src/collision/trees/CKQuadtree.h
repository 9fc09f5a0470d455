#pragma once
// A quadtree over a triangle set: the points and triangles it covers, and two dirty
// flags that the agent quadtree sets when one of its agents changes with no dirty
// ancestor to stop the mark.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"

// Three vertex indices into the point array.
struct CKQuadtreeTriangle {
    uint16_t m_aui16Vertex[3];
};

class CKQuadtree : public CKObject {
    K_DECLARE_CLASS(CKQuadtree, CKObject)
public:
    CKQuadtree();
    ~CKQuadtree() override;
    // Frees the points and triangles.
    void Release() override;
    // Kind 0: the record. Counts the stream cannot hold and vertex indices past the
    // points are refused; a refused tree keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    CKObject* m_pFirst;
    CKObject* m_pSecond;
    uint32_t m_ui32Value;
    CKArray<CVector3> m_Points;
    CKArray<CKQuadtreeTriangle> m_Triangles;
    uint32_t m_aui32Values[3];
    uint8_t m_ui8Dirty;
    uint8_t m_ui8SecondDirty;

private:
    void Clear();
};
