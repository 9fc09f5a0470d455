#pragma once
// The bloc that has the sequence service play a spoken sequence and waits for its end.
#include "scripting/cinematics/CKCinematicBloc.h"

class CKSekens;

class CKSekensorCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKSekensorCinematicBloc, CKCinematicBloc)
public:
    // Run time: the sequence service has taken the sequence (it is current or queued).
    static constexpr uint32_t kFlagTaken = 1u << 7;

    // Registers with the saving manager for every code but the saving passes (4 to 6).
    int Notify(int a_iCode) override;
    // Kind 0: the common head, then the sequence.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;

    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Asks the service to stop the sequence at the end of its block.
    void Stop() override;
    // Stops the sequence at once.
    void Reset() override;

    CKSekens* m_pSekens = nullptr;

private:
    // Offers the sequence to the service; the taken mark says whether it holds it now.
    void AskToPlay();
};
