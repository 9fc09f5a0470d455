#pragma once
// Class identities: category and class index, kept in one table per subsystem
// (core/objects/CoreClassIds.h, graphics/GraphicsClassIds.h, ...). A class declaration
// takes its numbers from its subsystem's table, so every number is written once, and
// the tables are checked at compile time for two classes with one identity.
#include <cstddef>
#include <cstdint>

// Full class identifier: category in bits 0-5, class index in bits 6-16.
constexpr uint32_t MakeClassId(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    return a_ui32Category + 64u * a_ui32ClassIndex;
}
constexpr uint32_t ClassIdCategory(uint32_t a_ui32Id) { return a_ui32Id & 63u; }
constexpr uint32_t ClassIdIndex(uint32_t a_ui32Id) { return (a_ui32Id >> 6) & 0x7FFu; }

constexpr uint32_t kCategoryCount = 15;     // registered categories 0 to 14
constexpr uint32_t kAbstractCategory = 62;  // abstract bases, never registered
constexpr uint32_t kMaxClassIndex = 0x7FF;

enum class CKClassForm : uint8_t {
    kConcrete,  // registered under its identity
    kAbstract,  // a base class: only kind tests answer its identity
    kKind,      // an identity that kind tests answer without a class of its own
};

struct CKClassIdentity {
    uint16_t m_ui16Category;
    uint16_t m_ui16ClassIndex;
    const char* m_szName;
    CKClassForm m_eForm;
    // Set in a lower subsystem's table for a class of a higher subsystem that the lower
    // one creates by identifier or names in a kind test: the higher class must take this
    // identity (its own table lists it as taken from below).
    bool m_bForHigherSubsystem;

    constexpr uint32_t Id() const { return MakeClassId(m_ui16Category, m_ui16ClassIndex); }
    constexpr bool IsConcrete() const { return m_eForm == CKClassForm::kConcrete; }
    constexpr bool Is(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const {
        return a_ui32Category == m_ui16Category && a_ui32ClassIndex == m_ui16ClassIndex;
    }

    // The entry of a higher table for an identity a lower table keeps for it. Only an
    // identity kept for a higher subsystem can be taken (compile error otherwise).
    consteval CKClassIdentity TakenFromBelow() const {
        if (!m_bForHigherSubsystem) throw "only an identity kept for a higher subsystem is taken from below";
        CKClassIdentity identity = *this;
        identity.m_bForHigherSubsystem = false;
        return identity;
    }

    // For classes that exist only in tests.
    static constexpr CKClassIdentity Concrete(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex,
                                              const char* a_szName) {
        return {static_cast<uint16_t>(a_ui32Category), static_cast<uint16_t>(a_ui32ClassIndex), a_szName,
                CKClassForm::kConcrete, false};
    }
};

namespace class_ids {

constexpr bool SameIdentity(const CKClassIdentity& a_A, const CKClassIdentity& a_B) {
    return a_A.m_ui16Category == a_B.m_ui16Category && a_A.m_ui16ClassIndex == a_B.m_ui16ClassIndex;
}

constexpr bool SameName(const char* a_szA, const char* a_szB) {
    while (*a_szA && *a_szA == *a_szB) ++a_szA, ++a_szB;
    return *a_szA == *a_szB;
}

// Registered classes lie in categories 0 to 14; bases and kinds may also use 62.
constexpr bool IsWellFormed(const CKClassIdentity& a_Identity) {
    if (a_Identity.m_ui16ClassIndex > kMaxClassIndex) return false;
    if (a_Identity.m_ui16Category < kCategoryCount) return true;
    return a_Identity.m_ui16Category == kAbstractCategory && !a_Identity.IsConcrete();
}

// Every entry well formed, no identity twice.
template <size_t N>
constexpr bool IsValidTable(const CKClassIdentity (&a_aTable)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (!IsWellFormed(a_aTable[i])) return false;
        for (size_t j = i + 1; j < N; ++j)
            if (SameIdentity(a_aTable[i], a_aTable[j])) return false;
    }
    return true;
}

// A higher table shares an identity with a lower one only where it takes the identity
// the lower table keeps for it.
template <size_t N, size_t M>
constexpr bool SharesOnlyTakenIdentities(const CKClassIdentity (&a_aHigher)[N], const CKClassIdentity (&a_aLower)[M]) {
    for (const CKClassIdentity& higher : a_aHigher)
        for (const CKClassIdentity& lower : a_aLower)
            if (SameIdentity(higher, lower) &&
                !(lower.m_bForHigherSubsystem && !higher.m_bForHigherSubsystem && lower.m_eForm == higher.m_eForm &&
                  SameName(lower.m_szName, higher.m_szName)))
                return false;
    return true;
}

}  // namespace class_ids

// Table entries: X(Name, Category, ClassIndex, Form), Form one of
//   concrete, abstract, kind                  classes and kinds of this subsystem;
//   concrete_for_higher, abstract_for_higher  identities kept for a higher subsystem.
// Identities kept below for this subsystem's classes: X(Name).
#define K_CLASS_FORM_concrete CKClassForm::kConcrete, false
#define K_CLASS_FORM_abstract CKClassForm::kAbstract, false
#define K_CLASS_FORM_kind CKClassForm::kKind, false
#define K_CLASS_FORM_concrete_for_higher CKClassForm::kConcrete, true
#define K_CLASS_FORM_abstract_for_higher CKClassForm::kAbstract, true

#define K_CLASS_TABLE_DEFINE(Name, Category, ClassIndex, Form) \
    inline constexpr CKClassIdentity Name{Category, ClassIndex, #Name, K_CLASS_FORM_##Form};
#define K_CLASS_TABLE_ENTRY(Name, ...) class_ids::Name,
#define K_CLASS_TABLE_TAKEN(Name) class_ids::Name.TakenFromBelow(),
#define K_NO_CLASSES(X)

// Defines class_ids::<Name> for each entry of OWN and the array TableName of every
// identity the subsystem's classes take: its own, then those kept for it below.
#define K_DEFINE_CLASS_TABLE(TableName, OWN, TAKEN_FROM_BELOW)                                 \
    namespace class_ids {                                                                      \
    OWN(K_CLASS_TABLE_DEFINE)                                                                  \
    }                                                                                          \
    inline constexpr CKClassIdentity TableName[] = {OWN(K_CLASS_TABLE_ENTRY) TAKEN_FROM_BELOW( \
        K_CLASS_TABLE_TAKEN)};                                                                 \
    static_assert(class_ids::IsValidTable(TableName), #TableName ": an identity is malformed or given twice")
