/*
 * Builds, empties and frees trees of 2D objects, where a scene owns its children as one array and
 * keeps a second array naming them in depth order. Graphic2dSetChildCount gives a scene its
 * children, and Graphic2dSortChildren must then run before the order array is meaningful.
 * Graphic2dSetDepth repeats that sort after a change, unless the parent is marked as building.
 */
#include "platform/kit/2d/KitGraphic2d.h"

#include <new>

#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/2d/KitShape2d.h"

Graphic2d* Graphic2dCreate() { return new (std::nothrow) Graphic2d(); }

void Graphic2dClear(Graphic2d* a_pObject) {
    // Nesting is bounded by the reader, so the recursion is too.
    for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount; ++i) Graphic2dClear(&a_pObject->m_pChildren[i]);
    // Graphic2d has no destructor, so delete[] alone would leak what the children own; the loop
    // above clears them first.
    delete[] a_pObject->m_pChildren;
    delete[] a_pObject->m_pOrder;
    Shape2dDestroy(a_pObject->m_pShape);
    Path2dDestroy(a_pObject->m_pPath);
    delete[] a_pObject->m_pText;
    Brush2dDestroy(a_pObject->m_pBrush);
    // The object may still sit in its parent's child array, so its upward link has to outlive the
    // reset.
    Graphic2d* pParent = a_pObject->m_pParent;
    *a_pObject = Graphic2d();
    a_pObject->m_pParent = pParent;
}

// For objects from Graphic2dCreate; a child lives inside its parent's array and can't be deleted
// by itself.
void Graphic2dDestroy(Graphic2d* a_pObject) {
    if (!a_pObject) return;
    Graphic2dClear(a_pObject);
    delete a_pObject;
}

bool Graphic2dSetChildCount(Graphic2d* a_pScene, uint32_t a_ui32Count) {
    Graphic2d* pChildren = nullptr;
    Graphic2dOrder* pOrder = nullptr;
    if (a_ui32Count) {
        // Both arrays are allocated before the old ones go, so a failure leaves the scene as it
        // was.
        pChildren = new (std::nothrow) Graphic2d[a_ui32Count]();
        pOrder = new (std::nothrow) Graphic2dOrder[a_ui32Count]();
        if (!pChildren || !pOrder) {
            delete[] pChildren;
            delete[] pOrder;
            return false;
        }
    }
    // Pointers to the old children are invalid from here on.
    for (uint32_t i = 0; i < a_pScene->m_ui32ChildCount; ++i) Graphic2dClear(&a_pScene->m_pChildren[i]);
    delete[] a_pScene->m_pChildren;
    delete[] a_pScene->m_pOrder;
    a_pScene->m_pChildren = pChildren;
    a_pScene->m_pOrder = pOrder;
    a_pScene->m_ui32ChildCount = a_ui32Count;
    for (uint32_t i = 0; i < a_ui32Count; ++i) pChildren[i].m_pParent = a_pScene;
    return true;
}

void Graphic2dSortChildren(Graphic2d* a_pScene) {
    Graphic2dOrder* pOrder = a_pScene->m_pOrder;
    uint32_t ui32Count = a_pScene->m_ui32ChildCount;
    for (uint32_t i = 0; i < ui32Count; ++i) pOrder[i] = Graphic2dOrder{i, a_pScene->m_pChildren[i].m_i32Depth};
    // Equal depths needn't keep child order: depths 2, 2, 1 give children 2, 1, 0. Another sort
    // would change which of them is drawn last.
    for (uint32_t i = 0; i < ui32Count; ++i)
        for (uint32_t j = i + 1; j < ui32Count; ++j)
            if (pOrder[j].m_i32Depth < pOrder[i].m_i32Depth) {
                Graphic2dOrder swap = pOrder[i];
                pOrder[i] = pOrder[j];
                pOrder[j] = swap;
            }
}

void Graphic2dSetDepth(Graphic2d* a_pObject, int32_t a_i32Depth) {
    if (a_pObject->m_i32Depth == a_i32Depth) return;
    a_pObject->m_i32Depth = a_i32Depth;
    // While m_bBuilding is set the order goes stale until Graphic2dSortChildren is called.
    if (a_pObject->m_pParent && !a_pObject->m_pParent->m_bBuilding) Graphic2dSortChildren(a_pObject->m_pParent);
}

void Graphic2dSetVisible(Graphic2d* a_pObject, bool a_bVisible) {
    if (a_bVisible)
        a_pObject->m_ui32Flags |= GRAPHIC2D_VISIBLE;
    else
        a_pObject->m_ui32Flags &= ~GRAPHIC2D_VISIBLE;
}

void Graphic2dTransformColour(const Graphic2d* a_pObject, const float a_afIn[4], float a_afOut[4]) {
    for (int i = 0; i < 4; ++i) {
        // With multiplier 0.5 and offset 30, 200 becomes 130; with 1.5 and 0 it becomes 300 and is
        // cut to 255.
        float fValue = a_afIn[i] * a_pObject->m_afColourMul[i] + a_pObject->m_afColourAdd[i];
        a_afOut[i] = fValue < 0.0f ? 0.0f : (fValue > 255.0f ? 255.0f : fValue);
    }
}
