/*
 * Creates, sizes and frees sub-paths linked into a chain. Ownership runs along m_pNext, so
 * Path2dDestroy must be given the head: started further on, it would leave the earlier sub-path
 * pointing at freed memory.
 */
#include "platform/kit/2d/KitPath2d.h"

#include <new>

namespace {

void FreeOne(Path2d* a_pPath) {
    delete[] a_pPath->m_pNodes;
    delete a_pPath;
}

}  // namespace

Path2d* Path2dCreate() {
    Path2d* pPath = new (std::nothrow) Path2d();
    if (pPath) pPath->m_pHead = pPath;
    return pPath;
}

bool Path2dSetNodeCount(Path2d* a_pPath, uint32_t a_ui32Count) {
    Path2dNode* pNodes = nullptr;
    if (a_ui32Count) {
        // Allocated before the old nodes are freed, so a failure changes nothing.
        pNodes = new (std::nothrow) Path2dNode[a_ui32Count]();
        if (!pNodes) return false;
    }
    delete[] a_pPath->m_pNodes;
    a_pPath->m_pNodes = pNodes;
    a_pPath->m_ui32NodeCount = a_ui32Count;
    return true;
}

void Path2dDestroyTail(Path2d* a_pPath) {
    // Iterative: a chain read from a file may be long.
    Path2d* pNext = a_pPath->m_pNext;
    a_pPath->m_pNext = nullptr;
    while (pNext) {
        // The link is read first because FreeOne deletes the sub-path that holds it.
        Path2d* pAfter = pNext->m_pNext;
        FreeOne(pNext);
        pNext = pAfter;
    }
}

void Path2dDestroy(Path2d* a_pPath) {
    if (!a_pPath) return;
    Path2dDestroyTail(a_pPath);
    FreeOne(a_pPath);
}

uint32_t Path2dChainLength(const Path2d* a_pPath) {
    uint32_t ui32Count = 0;
    for (; a_pPath; a_pPath = a_pPath->m_pNext) ++ui32Count;
    return ui32Count;
}
