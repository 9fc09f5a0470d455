#pragma once
// A concrete game structure class for the tests (the engine's own is abstract).
#include <cstdint>

#include "core/io/CUniqueId.h"
#include "core/structure/CKGameStructure.h"

namespace testdata {

constexpr uint32_t kTestStructureIndex = 2010;

// Keeps the identifier the game file gives it, so that records can name it by identifier.
class CTestGameStructure : public CKGameStructure {
    K_DECLARE_CLASS_WITH(CTestGameStructure, CKGameStructure,
                         CKClassIdentity::Concrete(12, kTestStructureIndex, "CTestGameStructure"))
public:
    CTestGameStructure() { m_Id.Clear(); }
    CUniqueId* GetIdentifier() override { return &m_Id; }
    int SetIdentifier(const CUniqueId* a_pId) override {
        if (a_pId) m_Id.Copy(*a_pId);
        return 1;
    }

private:
    CUniqueId m_Id;
};

}  // namespace testdata
