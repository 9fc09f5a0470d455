#pragma once
// One spark of a spark node: a level object whose record is only the link to the next
// spark of its node's chain. The node moves its sparks between its free and live lists
// through that link and keeps their state here while they fly.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "effects/EffectsClassIds.h"

class CKSparkNodeFx;

class CKSpark : public CKObject {
    K_DECLARE_CLASS(CKSpark, CKObject)
public:
    // Kind 0: the next spark's reference (null ends the chain); another kind of object
    // there refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    CKSpark* m_pNext = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vDirection{0.0f, 0.0f, 0.0f};  // unit
    CVector3 m_vAcceleration{0.0f, 0.0f, 0.0f};
    float m_fSizeAlong = 0.0f;
    float m_fSizeAcross = 0.0f;
    float m_fAge = 0.0f;
    float m_fLife = 0.0f;
    float m_fSizeAlongSpeed = 0.0f;  // per second
    float m_fSizeAcrossSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fDrag = 0.0f;
    CColor m_cEndColour{0, 0, 0, 0};
    CColor m_cColour{0, 0, 0, 0};
    float m_fColourRate = 0.0f;  // colour distance a second, in units of 255
    float m_afColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // The node whose chain took this spark when the level was after-loaded: a spark that
    // two chains name is kept by the first, so that no two nodes relink it.
    CKSparkNodeFx* m_pChainOwner = nullptr;
};
