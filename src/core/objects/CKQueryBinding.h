#pragma once
#include <cstdint>

class CKObject;

// What BindQuery fills: a getter of the answering object, its kind, and the query
// identifier the asker set. Every getter takes the asking operand's selector, a 32-bit
// word it may use (a threshold, an index, a bit) or ignore.
struct CKQueryBinding {
    enum EKind : uint32_t { PREDICATE = 0, INTEGER = 1, FLOAT = 2 };
    using Predicate = bool (*)(CKObject* a_pObject, uint32_t a_ui32Selector);
    using IntGetter = int32_t (*)(CKObject* a_pObject, uint32_t a_ui32Selector);
    using FloatGetter = float (*)(CKObject* a_pObject, uint32_t a_ui32Selector);
    // How any of them is stored; called only as the form its kind names.
    using Getter = void (*)();

    Getter m_pfnGetter = nullptr;
    uint32_t m_ui32Kind = PREDICATE;
    uint32_t m_ui32QueryId = 0;
    // The object that bound the getter, for the asker to call it on.
    CKObject* m_pObject = nullptr;

    // A predicate, kind 0.
    static void Bind(CKQueryBinding* a_pBinding, Predicate a_pfnPredicate);
    // A getter with the kind the caller gives, which must name the getter's form;
    // under any other kind the readers below leave it uncalled.
    static void BindWithArgument(CKQueryBinding* a_pBinding, Getter a_pfnGetter, uint32_t a_ui32Kind);
    template <class F>
    static Getter AsGetter(F a_pfnGetter) {
        return reinterpret_cast<Getter>(a_pfnGetter);
    }

    bool IsBound() const { return m_pfnGetter != nullptr; }
    // Calls a bound predicate on the object with the selector; false when no
    // predicate is bound.
    bool Evaluate(CKObject* a_pObject, uint32_t a_ui32Selector) const;
    // Calls a bound integer getter; 0 when none is bound.
    int32_t GetInt(CKObject* a_pObject, uint32_t a_ui32Selector) const;
    // Calls a bound float getter; 0 when none is bound.
    float GetFloat(CKObject* a_pObject, uint32_t a_ui32Selector) const;
};

// An integer getter, kind 1.
void BindIntQuery(CKQueryBinding* a_pBinding, CKQueryBinding::IntGetter a_pfnGetter);
// A float getter, kind 2.
void BindFloatQuery(CKQueryBinding* a_pBinding, CKQueryBinding::FloatGetter a_pfnGetter);
