#include "core/objects/CKQueryBinding.h"

namespace {
void Store(CKQueryBinding* a_pBinding, void* a_pfnGetter, uint32_t a_ui32Kind, bool a_bWithArgument,
           uint32_t a_ui32Argument) {
    a_pBinding->m_pfnGetter = a_pfnGetter;
    a_pBinding->m_ui32Kind = a_ui32Kind;
    a_pBinding->m_bWithArgument = a_bWithArgument ? 1 : 0;
    a_pBinding->m_ui32Argument = a_ui32Argument;
}
}  // namespace

void CKQueryBinding::Bind(CKQueryBinding* a_pBinding, Predicate a_pfnPredicate) {
    Store(a_pBinding, reinterpret_cast<void*>(a_pfnPredicate), PREDICATE, false, 0);
}

void CKQueryBinding::BindWithArgument(CKQueryBinding* a_pBinding, Accessor a_pfnAccessor, uint32_t a_ui32Argument) {
    Store(a_pBinding, reinterpret_cast<void*>(a_pfnAccessor), PREDICATE, true, a_ui32Argument);
}

void BindIntQuery(CKQueryBinding* a_pBinding, CKQueryBinding::IntGetter a_pfnGetter) {
    Store(a_pBinding, reinterpret_cast<void*>(a_pfnGetter), CKQueryBinding::INTEGER, false, 0);
}

void BindFloatQuery(CKQueryBinding* a_pBinding, CKQueryBinding::FloatGetter a_pfnGetter) {
    Store(a_pBinding, reinterpret_cast<void*>(a_pfnGetter), CKQueryBinding::FLOAT, false, 0);
}

bool CKQueryBinding::Evaluate(CKObject* a_pObject) const {
    if (!m_pfnGetter || m_ui32Kind != PREDICATE) return false;
    if (m_bWithArgument) return reinterpret_cast<Accessor>(m_pfnGetter)(a_pObject, m_ui32Argument);
    return reinterpret_cast<Predicate>(m_pfnGetter)(a_pObject);
}

int CKQueryBinding::GetInt(CKObject* a_pObject) const {
    if (!m_pfnGetter || m_ui32Kind != INTEGER) return 0;
    return reinterpret_cast<IntGetter>(m_pfnGetter)(a_pObject);
}

float CKQueryBinding::GetFloat(CKObject* a_pObject) const {
    if (!m_pfnGetter || m_ui32Kind != FLOAT) return 0.0f;
    return reinterpret_cast<FloatGetter>(m_pfnGetter)(a_pObject);
}
