#pragma once
#include <cstdint>

class CKObject;

// What BindQuery fills: a getter or predicate, its kind and the query identifier.
struct CKQueryBinding {
    enum EKind : uint32_t { PREDICATE = 0, INTEGER = 1, FLOAT = 2 };
    using Predicate = bool (*)(CKObject*);
    using IntGetter = int (*)(CKObject*);

    void* m_pfnGetter = nullptr;
    uint32_t m_ui32Kind = 0;
    uint32_t m_ui32QueryId = 0;
    CKObject* m_pObject = nullptr;

    static void Bind(CKQueryBinding* a_pBinding, Predicate a_pfnPredicate);
};

void BindIntQuery(CKQueryBinding* a_pBinding, CKQueryBinding::IntGetter a_pfnGetter);
