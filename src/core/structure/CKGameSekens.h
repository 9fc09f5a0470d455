#pragma once
// A scripted sequence of a level, for the progress it records once played.
#include "core/objects/CKIdentifiedObject.h"

class CKGameLevel;

class CKGameSekens : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameSekens, CKIdentifiedObject)
public:
    CKGameSekens();

    int Notify(int) override { return 1; }
    // Kind 7: game level. Kind 0: the sequence.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    void ResetGlobalPart() override;
    void DropLevelEntries() override { m_pSequence = nullptr; }
    // The sequence learns from the entry whether it was played.
    void ApplyProgress() override;

    CKGameLevel* m_pGameLevel;
    CKObject* m_pSequence;
};
