#pragma once
#include <cstdint>

class CKObject;

// What BindQuery fills: a getter or predicate, its kind and the query identifier. A
// predicate may be bound with an argument of its own, handed back to it on every call.
struct CKQueryBinding {
    enum EKind : uint32_t { PREDICATE = 0, INTEGER = 1, FLOAT = 2 };
    using Predicate = bool (*)(CKObject*);
    using IntGetter = int (*)(CKObject*);
    using FloatGetter = float (*)(CKObject*);
    using Accessor = bool (*)(CKObject*, uint32_t a_ui32Argument);

    void* m_pfnGetter = nullptr;
    uint32_t m_ui32Kind = 0;
    uint32_t m_ui32QueryId = 0;
    CKObject* m_pObject = nullptr;
    uint32_t m_ui32Argument = 0;
    uint8_t m_bWithArgument = 0;  // the getter is an Accessor

    // A predicate, kind 0; the argument is cleared.
    static void Bind(CKQueryBinding* a_pBinding, Predicate a_pfnPredicate);
    // A predicate that takes an argument, kind 0, with the argument to give it.
    static void BindWithArgument(CKQueryBinding* a_pBinding, Accessor a_pfnAccessor, uint32_t a_ui32Argument);

    bool IsBound() const { return m_pfnGetter != nullptr; }
    // Calls a bound predicate (with its argument when it has one) on the object; false
    // when nothing or no predicate is bound.
    bool Evaluate(CKObject* a_pObject) const;
    // Calls a bound integer getter; 0 when none is bound.
    int GetInt(CKObject* a_pObject) const;
    // Calls a bound float getter; 0 when none is bound.
    float GetFloat(CKObject* a_pObject) const;
};

// An integer getter, kind 1; the argument is cleared.
void BindIntQuery(CKQueryBinding* a_pBinding, CKQueryBinding::IntGetter a_pfnGetter);
// A float getter, kind 2; the argument is cleared.
void BindFloatQuery(CKQueryBinding* a_pBinding, CKQueryBinding::FloatGetter a_pfnGetter);
