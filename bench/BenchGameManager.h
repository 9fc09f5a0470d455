#pragma once
// The game manager of the gameplay benchmarks: no menus, no level, and the groups that a
// benchmark's world hands it (the heroes, the enemies, the mechanisms).
#include "core/interfaces/CKGameManagerInterface.h"

class BenchGameManager : public CKGameManagerInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 4091; }
    int Init() override { return 1; }
    void Start() override {}
    void Shutdown() override {}
    bool ModalUpdate() override { return true; }
    void AfterLevelLoad() override {}
    bool AllowsDeviceMessages() override { return true; }
    void OnWindowClose() override {}
    bool QuitStep() override { return true; }
    const CVector3* GetCameraTargetPosition() override { return nullptr; }
    int GetCurrentLevelNumber() override { return 1; }
    void RequestSave(int, int) override {}
    CKLevel* GetLevel() override { return nullptr; }
    uint32_t GetFlags() const override { return 0; }
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    CKObject* GetMecaGroup() override { return m_pMeca; }

    CKObject* m_pHeroes = nullptr;
    CKObject* m_pEnemies = nullptr;
    CKObject* m_pMeca = nullptr;
};
