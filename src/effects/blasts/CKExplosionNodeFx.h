#pragma once
// An explosion: at the blast a sound, a pad vibration and a camera quake; then, each at its
// delay, the data's sub-effects at the blast's place (particle bursts through the entries'
// particle accessors, debris through their projectile accessors, shock waves, sparks and
// other effects through the effect service). With an instigator it carries a collision
// sphere that grows toward the data's maximum radius and hits in the instigator's name.
// Its owner borrows it (Start reserves it), places and sets it off, and gives it back at
// once: the blast ends by itself once its duration has passed and every sub-effect fired.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "effects/nodes/CKNodeFx.h"

class CKDynBSphereProjectile;
class CKExplosionFxData;
class CKQuakeCameraLauncher;
struct CKExplosionSubEffect;
struct CMatrix;

// What the node holds for one sub-effect of its data, in the same order: the accessor it
// fires through (particles for a burst, projectiles for debris), and whether it fired.
struct CKExplosionEntry {
    CKObject* m_pObject = nullptr;
    int32_t m_i32Kind = 0;
    uint8_t m_ui8Fired = 0;
};

class CKExplosionNodeFx : public CKNodeFx3d, public CKExplosionNodeInterface {
    K_DECLARE_CLASS(CKExplosionNodeFx, CKNodeFx3d)
public:
    ~CKExplosionNodeFx() override;

    // The record (entries, flag byte, quake launcher for kind 0), then whatever the kind:
    // not playing, no data, no sphere, no instigator.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Registers for saving; the code goes to the scene node, the entries' accessors and the
    // quake launcher.
    int Notify(int a_iCode) override;
    using CKNodeFx::Release;
    // Frees the entries and the placement.
    void Release() override;
    int SetFxData(CKFxDataInterface* a_pData) override;

    // Reserved for the key SetOwner gives, at the origin; ends at once without data.
    void Start() override;
    // The sphere goes back, a running continuous vibration stops; idle and free again.
    void End() override;
    // After the blast: the sub-effects due, the sphere's growth, and the end.
    void Update(CKTimer* a_pFrame) override;

    // For the owner only.
    void SetTransform(const CMatrix* a_pMatrix, void* a_pOwner);
    void SetPosition(const CVector3* a_pPosition, void* a_pOwner) override;
    // The at row along the direction, the other rows built around it.
    void SetDirection(const CVector3* a_pDirection, void* a_pOwner);
    void SetInstigator(CKObject* a_pInstigator, void* a_pOwner) override;
    void SetHitKind(uint8_t a_ui8Kind, void* a_pOwner) override;
    void SetHitFlags(uint32_t a_ui32Flags, void* a_pOwner) override;
    // The blast; the launch argument and the source go to the debris.
    void Explode(void* a_pOwner, void* a_pLaunchArg, CKObject* a_pSource) override;

    const CKExplosionFxData* GetExplosionData() const { return m_pExplosionData; }
    // The sub-effects played: the entries that have a sub-effect of the data (a node and a
    // data record loaded with different counts share only their first ones).
    uint32_t GetPlayedCount() const;
    const CMatrix* GetMatrix() const { return m_pMatrix; }

    float m_fDuration = 0.0f;
    float m_fElapsed = 0.0f;
    CKArray<CKExplosionEntry> m_aEntries;
    CKQuakeCameraLauncher* m_pQuakeLauncher = nullptr;
    CKDynBSphereProjectile* m_pSphere = nullptr;
    CKObject* m_pInstigator = nullptr;
    CMatrix* m_pMatrix = nullptr;  // owned; made by the load
    float m_fRadius = 0.0f;
    uint8_t m_ui8HitKind = 0;
    uint16_t m_ui16HitFlags = 0;
    CKObject* m_pSource = nullptr;
    void* m_pLaunchArg = nullptr;

protected:
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    // The key this node borrows the sub-effects' nodes with.
    void* OwnKey() { return static_cast<CKObject*>(this); }
    bool AllFired() const;
    void FireDue();
    void Fire(CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect);
    void FireBurst(const CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect);
    void FireDebris(const CKExplosionEntry& a_Entry, const CKExplosionSubEffect& a_SubEffect);
    void FireEffect(const CKExplosionSubEffect& a_SubEffect);
    void GrowSphere(float a_fStep);
    void FreeMatrix();

    CKExplosionFxData* m_pExplosionData = nullptr;  // m_pFxData as explosion data, or null
};
