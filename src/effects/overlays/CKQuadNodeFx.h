#pragma once
// The node that plays a textured quad: one particle of its scene node's particle tank,
// drawn in world space at the position its data follows, sized, coloured and spun as the
// data says. Without a position to follow the quad stays where it last stood (where its
// scene node stands, at first).
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKQuadFxData;
class CNode;
class CParticleGeometry;
struct KitParticleTank;

class CKQuadNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKQuadNodeFx, CKNodeFx3d)
public:
    // The per-particle arrays the quad writes.
    static constexpr uint32_t kTankArrays = 0x1 | 0x2 | 0x4 | 0x20;  // positions, colours, sizes, rotations

    int Notify(int a_iCode) override;
    // Takes the tank out of its node's frame (the quad is written in world space), with
    // white colours and no particle yet.
    int AfterLoad(int a_iKind) override;
    // The data's picture over the whole particle, one particle, no turn, shown.
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void End() override;

    const CKQuadFxData* GetQuadData() const;
    CParticleGeometry* GetTankGeometry() const;
    KitParticleTank* GetTank() const;

    float m_f32Angle = 0.0f;
    // Where the quad stands while nothing tells it where to go.
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};

protected:
    // A scene node whose first renderable is not a particle tank with room for one quad
    // and the arrays it writes is refused.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
};
