#include "support/core/ClassTables.h"

#include <gtest/gtest.h>

#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

namespace testdata {

namespace {

bool TakenByAnotherTable(const CKClassIdentity& kept, std::initializer_list<ClassTableView> tables) {
    for (const ClassTableView& table : tables)
        for (size_t i = 0; i < table.count; ++i)
            if (!table.entries[i].m_bForHigherSubsystem && class_ids::SameIdentity(table.entries[i], kept))
                return true;
    return false;
}

// Whether the tables give this binary the class to register: concrete, and not an
// identity kept for a higher subsystem (that one counts where its table takes it).
bool Registers(const CKClassIdentity& c) { return c.IsConcrete() && !c.m_bForHigherSubsystem; }

// Creates the class by identifier, one and three at a time; gtest failures name it.
// Answers whether every step made the class.
bool ExpectCreated(CKClassRegistry& registry, const CKClassIdentity& c, const char* table) {
    const uint32_t id = c.Id();
    CKBaseObject* pObject = CreateObjectById(id);
    EXPECT_NE(pObject, nullptr) << table << ": " << c.m_szName << " (" << id << ") is not registered";
    if (!pObject) return false;
    const bool bOne = pObject->GetCategory() == c.m_ui16Category && pObject->GetClassIndex() == c.m_ui16ClassIndex &&
                      pObject->IsKindOf(id);
    EXPECT_TRUE(bOne) << table << ": " << c.m_szName << " (" << id << ") is made as " << pObject->GetCategory() << "/"
                      << pObject->GetClassIndex();
    DestroyObject(pObject);
    uint16_t ui16Size = 0;
    CKBaseObject* pFirst = registry.CreateObjects(c.m_ui16Category, c.m_ui16ClassIndex, 3, &ui16Size);
    EXPECT_NE(pFirst, nullptr) << table << ": " << c.m_szName << " is not made in arrays";
    if (!pFirst) return false;
    auto* pThird = reinterpret_cast<CKBaseObject*>(reinterpret_cast<uint8_t*>(pFirst) + 2 * ui16Size);
    const bool bThree = pThird->IsKindOf(id);
    EXPECT_TRUE(bThree) << table << ": " << c.m_szName;
    registry.DestroyObjects(pFirst);
    return bOne && bThree;
}

// The classes created whole.
int CreateEveryClassOf(std::initializer_list<ClassTableView> tables) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    EXPECT_EQ(pRegistry->GetRefusedCount(), 0u) << "a static registration was refused (see stderr)";
    InitBlockPools();
    int iCreated = 0;
    for (const ClassTableView& table : tables) {
        for (size_t i = 0; i < table.count; ++i) {
            const CKClassIdentity& c = table.entries[i];
            const bool bRegistered = pRegistry->IsRegistered(c.m_ui16Category, c.m_ui16ClassIndex);
            if (c.m_bForHigherSubsystem && TakenByAnotherTable(c, tables)) continue;  // checked there
            if (!Registers(c)) {
                EXPECT_FALSE(bRegistered) << table.name << ": " << c.m_szName << " (" << c.Id()
                                          << ") is registered, but no class of this binary may take it";
                continue;
            }
            iCreated += ExpectCreated(*pRegistry, c, table.name) ? 1 : 0;
        }
    }
    FreeBlockPools();
    return iCreated;
}

// How many classes the tables give this binary to register, counted from their entries.
int ClassesOf(std::initializer_list<ClassTableView> tables) {
    int iClasses = 0;
    for (const ClassTableView& table : tables)
        for (size_t i = 0; i < table.count; ++i) iClasses += Registers(table.entries[i]) ? 1 : 0;
    return iClasses;
}

}  // namespace

void ExpectTheRegistryToHoldEveryClassOf(std::initializer_list<ClassTableView> tables) {
    EXPECT_EQ(CreateEveryClassOf(tables), ClassesOf(tables)) << "classes of the tables made whole";
}

}  // namespace testdata
