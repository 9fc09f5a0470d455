#pragma once
// The scripting counters and the counter effect as the gameplay framework drives them:
// a counter display reads a time or integer counter and shows it through the effect.
#include <cstdint>

class CKObject;

class CKTimeCounterInterface {
public:
    virtual ~CKTimeCounterInterface() = default;
    virtual float GetTime() = 0;
    virtual float GetPeriod() = 0;
    // The running bit (bit 0 of the counter's flags).
    virtual void SetRunning(bool a_bOn) = 0;
    // Time 0, loops 0, stopped.
    virtual void Reset() = 0;
};

class CKIntegerCounterInterface {
public:
    virtual ~CKIntegerCounterInterface() = default;
    virtual int32_t GetValue() = 0;
    virtual int32_t GetMaximum() = 0;
    // Back to the initial value, loops 0.
    virtual void Reset() = 0;
};

class CKCounterFxDataInterface {
public:
    virtual ~CKCounterFxDataInterface() = default;
    // Takes an effect node to show the counter; HasNode while it holds one.
    virtual void Spawn() = 0;
    virtual bool HasNode() = 0;
    // Gives the node back.
    virtual void ReleaseNode() = 0;
    // Clamped to [0, maximum].
    virtual void SetValue(float a_fValue) = 0;
    // A short pulse of the display: the value changed.
    virtual void Bump() = 0;
    virtual void SetMaximum(float a_fMaximum) = 0;
    // Places the effect on a scene node (an enemy's, for a timed fight's progress); null
    // leaves it where it was.
    virtual void PlaceOnNode(CKObject* a_pNode) { (void)a_pNode; }
};
