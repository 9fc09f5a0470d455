#pragma once
// One running instance of a quake: started and stopped by its user, it produces each
// frame the twelve channel offsets scaled by an intensity, and turns them into a shake
// transform over a base matrix.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKComponent.h"
#include "gameplay/motion/CKSinCurve2DCpnt.h"
#include "gameplay/GameplayClassIds.h"
#include "graphics/interfaces/CKQuakeUpdaterInterface.h"

class CKQuakeCpnt;
class CSGMovable;

class CKQuakeCpntUpdater : public CKComponent, public CKQuakeUpdaterInterface {
    K_DECLARE_CLASS(CKQuakeCpntUpdater, CKComponent)
public:
    CKQuakeCpntUpdater();

    // Kind 0: the reference to its quake.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: idle, nothing elapsed, one curve state per channel of the quake.
    int AfterLoad(int a_iKind) override;

    void Start() override;
    void Stop() override;
    bool IsRunning() const override { return m_ui32Running != 0; }
    void Evaluate(float a_afOut[kOutputCount], float a_fDelta, float a_fFactor) override;
    // Outputs 0-2 translate along the base's axes, 3-5 rotate about them (degrees), 6-8
    // scale (added to 1, at least 0.01), 9-11 add the base's at axis to the rows.
    void BuildMatrix(const float a_afOffsets[kOutputCount], CMatrix* a_pOut, const CMatrix* a_pBase) const override;
    float GetQuakeDuration() const override;
    // BuildMatrix, then the result becomes the node's modelling matrix.
    void ApplyToNode(const float a_afOffsets[kOutputCount], CSGMovable* a_pNode, const CMatrix* a_pBase) const;

    CKQuakeCpnt* m_pQuake;
    uint32_t m_ui32Running;
    float m_fElapsed;
    // One per channel of the quake, made once after loading.
    CKArray<SSinCurveState> m_States;
};
