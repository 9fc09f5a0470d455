#pragma once
// A cell of a quadtree: its rectangle, its tree, its four children and its list of
// items (whose meaning the level data gives).
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector2.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"

class CKQuadtree;

// The cell's rectangle: two pairs of floats.
struct CKQuadtreeRect {
    CVector2 m_First;
    CVector2 m_Second;
};

class CKQuadtreeCell : public CKObject {
    K_DECLARE_CLASS(CKQuadtreeCell, CKObject)
public:
    static constexpr uint32_t kChildCount = 4;

    CKQuadtreeCell();
    ~CKQuadtreeCell() override;
    // Frees the items.
    void Release() override;
    // Kind 0: the record. A tree reference that is no quadtree, a child that is no cell
    // or the cell itself, or an item count the stream cannot hold is refused; a refused
    // cell keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    CKObject* m_pFirst;
    CKObject* m_pSecond;
    CKQuadtreeRect m_Rect;
    CKQuadtree* m_pTree;
    CKObject* m_pFurther;
    CKQuadtreeCell* m_apChildren[kChildCount];
    CKArray<uint32_t> m_Items;

private:
    void Clear();
};
