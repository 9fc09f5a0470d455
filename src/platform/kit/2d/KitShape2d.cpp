/*
 * Makes and frees shapes counted by reference: a new shape starts with one reference, further
 * holders add theirs, and the last release frees the nodes' contents before the array holding
 * them.
 */
#include "platform/kit/2d/KitShape2d.h"

#include <new>

#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitPath2d.h"

Shape2d* Shape2dCreate(uint32_t a_ui32NodeCount) {
    Shape2d* pShape = new (std::nothrow) Shape2d();
    if (!pShape) return nullptr;
    // A count of zero leaves the node array null, which delete[] accepts later.
    if (a_ui32NodeCount) {
        pShape->m_pNodes = new (std::nothrow) Shape2dNode[a_ui32NodeCount]();
        if (!pShape->m_pNodes) {
            delete pShape;
            return nullptr;
        }
    }
    pShape->m_ui32NodeCount = a_ui32NodeCount;
    return pShape;
}

void Shape2dAddRef(Shape2d* a_pShape) {
    if (a_pShape) ++a_pShape->m_i32RefCount;
}

void Shape2dDestroy(Shape2d* a_pShape) {
    // With two holders, the first call lowers the count to 1 and returns; the second reaches 0 and
    // frees.
    if (!a_pShape || --a_pShape->m_i32RefCount > 0) return;
    for (uint32_t i = 0; i < a_pShape->m_ui32NodeCount; ++i) {
        Path2dDestroy(a_pShape->m_pNodes[i].m_pPath);
        Brush2dDestroy(a_pShape->m_pNodes[i].m_pBrush);
    }
    delete[] a_pShape->m_pNodes;
    delete a_pShape;
}
