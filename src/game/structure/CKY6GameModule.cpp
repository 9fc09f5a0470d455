#include "game/structure/CKY6GameModule.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameLevel.h"
#include "game/structure/CKY6GameBirdCluster.h"
#include "game/structure/CKY6GameStructure.h"

K_REGISTER_CLASS(CKY6GameModule);

namespace {
// The bird-cage group belongs to the world devices, above this layer; it has no way in
// from here yet, so the done cluster's index reaches it once the group can be called
// through an interface of this layer.
void TellCageGroupClusterDone(CKObject* a_pCageGroup, int32_t a_i32ClusterIndex) {
    (void)a_pCageGroup;
    (void)a_i32ClusterIndex;
}
}  // namespace

int CKY6GameModule::Load(CKStream* a_pStream, int a_iKind) {
    CKGameModule::Load(a_pStream, a_iKind);
    if (a_iKind == 7 && !a_pStream->HasReadError()) StreamReadRef(a_pStream, &m_pBirdCluster);
    return 1;
}

bool CKY6GameModule::IsDone() const {
    if (m_pBirdCluster) return m_pBirdCluster->SumCounts() == 0;
    return CKGameModule::IsDone();
}

void CKY6GameModule::SendDoneCommands() {
    CKGameModule::SendDoneCommands();
    if (!m_pBirdCluster) return;
    CKGameStructure* pBase = m_pGameLevel ? m_pGameLevel->m_pGameStructure : nullptr;
    const int32_t i32Index = pBase && pBase->IsKindOf(CKY6GameStructure::kClassId)
                                 ? static_cast<CKY6GameStructure*>(pBase)->FindClusterIndex(m_pBirdCluster)
                                 : -1;
    if (i32Index < 0) return;
    TellCageGroupClusterDone(m_pBirdCluster->m_pCageGroup, i32Index);
    m_pBirdCluster->FreeAllBirds();
}
