/*
 * Keeps getters of three signatures in one untyped function pointer beside a kind, and casts the
 * pointer back to its real form just before a call. The binders write the pair; each reader checks
 * both parts first and answers false or zero when the pointer is null or the kind is another, so a
 * getter is not called through the wrong signature.
 */
#include "core/objects/CKQueryBinding.h"

void CKQueryBinding::Bind(CKQueryBinding* a_pBinding, Predicate a_pfnPredicate) {
    BindWithArgument(a_pBinding, AsGetter(a_pfnPredicate), PREDICATE);
}

void CKQueryBinding::BindWithArgument(CKQueryBinding* a_pBinding, Getter a_pfnGetter, uint32_t a_ui32Kind) {
    // The query identifier and m_pObject are left as they were; binding replaces the getter and
    // its kind.
    a_pBinding->m_pfnGetter = a_pfnGetter;
    a_pBinding->m_ui32Kind = a_ui32Kind;
}

void BindIntQuery(CKQueryBinding* a_pBinding, CKQueryBinding::IntGetter a_pfnGetter) {
    CKQueryBinding::BindWithArgument(a_pBinding, CKQueryBinding::AsGetter(a_pfnGetter), CKQueryBinding::INTEGER);
}

void BindFloatQuery(CKQueryBinding* a_pBinding, CKQueryBinding::FloatGetter a_pfnGetter) {
    CKQueryBinding::BindWithArgument(a_pBinding, CKQueryBinding::AsGetter(a_pfnGetter), CKQueryBinding::FLOAT);
}

bool CKQueryBinding::Evaluate(CKObject* a_pObject, uint32_t a_ui32Selector) const {
    if (!m_pfnGetter || m_ui32Kind != PREDICATE) return false;
    return reinterpret_cast<Predicate>(m_pfnGetter)(a_pObject, a_ui32Selector);
}

int32_t CKQueryBinding::GetInt(CKObject* a_pObject, uint32_t a_ui32Selector) const {
    if (!m_pfnGetter || m_ui32Kind != INTEGER) return 0;
    return reinterpret_cast<IntGetter>(m_pfnGetter)(a_pObject, a_ui32Selector);
}

float CKQueryBinding::GetFloat(CKObject* a_pObject, uint32_t a_ui32Selector) const {
    if (!m_pfnGetter || m_ui32Kind != FLOAT) return 0.0f;
    return reinterpret_cast<FloatGetter>(m_pfnGetter)(a_pObject, a_ui32Selector);
}
