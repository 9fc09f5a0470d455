#pragma once
// The game's manager. For now it plays the first level of its record and walks the
// camera target through the level's sectors, so that they stream in and out.
#include "game/CKGameManagerBase.h"

class CKY6GameManager : public CKGameManagerBase {
    K_DECLARE_CLASS(CKY6GameManager, CKGameManagerBase)
public:
    static constexpr float kDwellSeconds = 2.0f;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CKTimer* a_pFrame) override;
    void ResetToInitial() override;

    int32_t GetFirstLevel() const { return m_i32FirstLevel; }
    int32_t GetTargetSector() const { return m_i32TargetSector; }

private:
    void MoveTargetTo(int32_t a_i32Sector);

    int32_t m_i32FirstLevel = -1;
    int32_t m_i32TargetSector = 0;
    float m_fDwell = 0.0f;
};
