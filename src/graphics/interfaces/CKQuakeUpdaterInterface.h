#pragma once
// What the render side asks of a running shake: the gameplay subsystem's quake updater
// implements it, and graphics reaches a loaded updater through it.
struct CMatrix;

class CKQuakeUpdaterInterface {
public:
    static constexpr int kOutputCount = 12;

    virtual ~CKQuakeUpdaterInterface() = default;
    // Runs the shake from its start (nothing without a quake description).
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // Advances by a_fDelta seconds and writes the twelve channel offsets scaled by
    // a_fFactor; all zero when not running or once the duration is reached (which stops it).
    virtual void Evaluate(float a_afOut[kOutputCount], float a_fDelta, float a_fFactor) = 0;
    // The shake transform of the offsets over a base (null: the identity).
    virtual void BuildMatrix(const float a_afOffsets[kOutputCount], CMatrix* a_pOut, const CMatrix* a_pBase) const = 0;
    // Seconds; 0 without a quake description.
    virtual float GetQuakeDuration() const = 0;
};
