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

// Creates the class by identifier, one and three at a time; gtest failures name it.
void ExpectCreated(CKClassRegistry& registry, const CKClassIdentity& c, const char* table) {
    const uint32_t id = c.Id();
    CKBaseObject* pObject = CreateObjectById(id);
    ASSERT_NE(pObject, nullptr) << table << ": " << c.m_szName << " (" << id << ") is not registered";
    EXPECT_EQ(pObject->GetCategory(), c.m_ui16Category) << c.m_szName;
    EXPECT_EQ(pObject->GetClassIndex(), c.m_ui16ClassIndex) << c.m_szName;
    EXPECT_TRUE(pObject->IsKindOf(id)) << c.m_szName;
    DestroyObject(pObject);
    uint16_t ui16Size = 0;
    CKBaseObject* pFirst = registry.CreateObjects(c.m_ui16Category, c.m_ui16ClassIndex, 3, &ui16Size);
    ASSERT_NE(pFirst, nullptr) << c.m_szName;
    auto* pThird = reinterpret_cast<CKBaseObject*>(reinterpret_cast<uint8_t*>(pFirst) + 2 * ui16Size);
    EXPECT_TRUE(pThird->IsKindOf(id)) << c.m_szName;
    registry.DestroyObjects(pFirst);
}

}  // namespace

int ExpectTablesMatchRegistry(std::initializer_list<ClassTableView> tables) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    EXPECT_EQ(pRegistry->GetRefusedCount(), 0u) << "a static registration was refused (see stderr)";
    InitBlockPools();
    int iCreated = 0;
    for (const ClassTableView& table : tables) {
        for (size_t i = 0; i < table.count; ++i) {
            const CKClassIdentity& c = table.entries[i];
            const bool bRegistered = pRegistry->IsRegistered(c.m_ui16Category, c.m_ui16ClassIndex);
            if (c.m_bForHigherSubsystem && TakenByAnotherTable(c, tables)) continue;  // checked there
            if (c.m_bForHigherSubsystem || !c.IsConcrete()) {
                EXPECT_FALSE(bRegistered) << table.name << ": " << c.m_szName << " (" << c.Id()
                                          << ") is registered, but no class of this binary may take it";
                continue;
            }
            ExpectCreated(*pRegistry, c, table.name);
            ++iCreated;
        }
    }
    FreeBlockPools();
    return iCreated;
}

}  // namespace testdata
