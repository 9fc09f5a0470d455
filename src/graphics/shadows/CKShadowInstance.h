#pragma once
// One shadow drawn: it follows its caster, finds the ground under it, scales with the
// height above the ground, fades with the distance to the camera and eases its colour and
// direction toward their targets.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

class CKShadowCpnt;
class CKSrvShadow;
class CKTimer;
class CSGLeaf;

// Embedded in the object that casts; the service keeps pointers to it.
struct CKShadowCaster {
    static constexpr uint8_t kFlagFindGround = 0x01;
    static constexpr uint8_t kFlagKeepNormal = 0x02;
    static constexpr uint8_t kFlagKeepHeight = 0x04;
    static constexpr uint8_t kFlagPositionFromNode = 0x08;
    static constexpr uint8_t kFlagHidden = 0x10;

    CVector3 m_Position{0.0f, 0.0f, 0.0f};  // world
    CVector3 m_Normal{0.0f, 1.0f, 0.0f};
    float m_fHeight = 0.0f;  // above the ground
    uint8_t m_ui8Flags = 0;
    uint8_t m_ui8Registered = 0;
};

class CKShadowInstance {
public:
    // Heights up to this lie on the ground: no height scale.
    static constexpr float kGroundHeight = 0.05f;
    // Below this squared cross length the axis is too close to the normal.
    static constexpr float kParallelLimit = 0.0175f;

    explicit CKShadowInstance(CKSrvShadow* a_pService);
    virtual ~CKShadowInstance();
    virtual void Unused();
    virtual void Start(CKShadowCpnt* a_pComponent, CSGLeaf* a_pNode, CKShadowCaster* a_pCaster);
    // 0 drawn (the outputs filled), 1 not drawn.
    virtual int Update(CKTimer* a_pFrame, CMatrix* a_pMatrixOut, float* a_pfTexCoordsOut, CColor* a_pColorOut);
    // 0: the current alpha drops to 0 (the shadow fades in again); 1: nothing.
    virtual void Reset(int a_iFlag);

    CKSrvShadow* m_pService;
    CKShadowCpnt* m_pComponent;
    CSGLeaf* m_pNode;
    CKShadowCaster* m_pCaster;
    CColor m_TargetColor;
    CColor m_CurrentColor;
    float m_fColorRate;
    float m_afCurrentColor[4];  // 0 to 255
    CVector3 m_TargetDirection;
    CVector3 m_CurrentDirection;
    float m_fDirectionRate;
    uint8_t m_ui8Visible;
    CKCollisionFilter m_GroundFilter;
    CKGroundContact m_GroundContact;
    // The rows kept when no axis can be built against the normal.
    CMatrix m_Matrix;

private:
    void EaseDirection(float a_fStep);
    void EaseColor(float a_fStep);
};
