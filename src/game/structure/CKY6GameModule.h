#pragma once
// The game's module: it may be tied to a bird cluster, and is then done exactly when the
// cluster holds no bird any more.
#include "core/structure/CKGameModule.h"
#include "game/GameClassIds.h"

class CKY6GameBirdCluster;

class CKY6GameModule : public CKGameModule {
    K_DECLARE_CLASS(CKY6GameModule, CKGameModule)
public:
    // Kind 7 ends with the cluster's reference.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // With a cluster: no bird left in it (the done bit does not count); else the done bit.
    bool IsDone() const override;
    // The done commands; then, with a cluster, the cluster's bird-cage group learns that
    // the cluster is done and every bird of the cluster is freed.
    void SendDoneCommands() override;

    CKY6GameBirdCluster* m_pBirdCluster = nullptr;
};
