#pragma once
// A particle system of the scene graph put to work as a pooled effect: placed at its
// data's placement or hung under the data's target, emitting continuously, for the data's
// duration or as one burst, and back in the common sector scene, emission off, when it
// ends. Everything comes from its data; it has no setters.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"

class CKParticlesEffectFxData;
class CParticlesNodeFx;

class CKParticlesEffectNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKParticlesEffectNodeFx, CKNodeFx3d)
public:
    // Registers for saving and passes the code on to the particle node.
    int Notify(int a_iCode) override;
    int AfterLoad(int a_iKind) override;
    using CKNodeFx::Release;
    void Release() override;

    void Start() override;
    // Emission off, the particle node back in the common sector scene at the identity; one
    // whose particles still live stays shown where it is until they die.
    void End() override;
    void Update(CKTimer* a_pFrame) override;
    // Ends when the sector of the object the particles hang under goes.
    void DeactivateIf(int a_iSector) override;

    const CKParticlesEffectFxData* GetEffectData() const;

    CParticlesNodeFx* m_pParticles = nullptr;
    CKObject* m_pParent = nullptr;
    float m_fTimeLeft = 0.0f;
    uint8_t m_bFollowPlacement = 0;

protected:
    // Kind 0: the particle node's reference.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    // The particle node's geometries drawn in screen space or in the world.
    void ChooseSpace(bool a_bScreenSpace);
    // The particle node under the branch (nothing when it is there already or is none),
    // its modelling matrix kept or its world place.
    void HangUnder(CKObject* a_pBranch, bool a_bKeepWorld);
};
