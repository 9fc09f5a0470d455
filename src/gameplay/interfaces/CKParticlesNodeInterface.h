#pragma once
// A particle effect node (CParticlesNodeFx) as the gameplay framework feeds it: emission
// points written by their users, emission switched on and off.
#include <cstdint>

#include "core/math/CVector3.h"

class CKParticlesNodeInterface {
public:
    static constexpr uint32_t kMaxEmissionPoints = 64;
    // Flag bits the writers set: a burst is about to start; the points changed.
    static constexpr uint32_t kFlagBurst = 1u << 9;
    static constexpr uint32_t kFlagPointsChanged = 1u << 13;
    // Flag bits the cinematic blocs set and clear: emission on, and stepped even while
    // unseen (a cut-scene's emitters run where the camera may not look yet).
    static constexpr uint32_t kFlagEmitting = 1u << 10;
    static constexpr uint32_t kFlagAlwaysUpdate = 1u << 12;
    // Bits of the flag word of the node's emitter record (the kit's emitter): active, and
    // emission on.
    static constexpr uint32_t kEmitterActive = 1u << 1;
    static constexpr uint32_t kEmitterEmit = 1u << 3;

    virtual ~CKParticlesNodeInterface() = default;
    // The emitter parameters its particle component applies: the first word is the
    // emission count (the component's value is the base), the first float the parameter
    // that users scale (the physics-object hook by the contact speed).
    virtual uint32_t GetBaseEmissionCount() { return 0; }
    virtual void SetEmissionCount(uint32_t a_ui32Count) { (void)a_ui32Count; }
    virtual void SetFirstFloatParameter(float a_fValue) { (void)a_fValue; }
    // A world point in the node's frame (the same point for a node at the origin); the
    // node's emission points are in its frame.
    virtual void WorldToLocal(const CVector3* a_pWorld, CVector3* a_pLocal) { *a_pLocal = *a_pWorld; }
    virtual uint32_t GetEmissionPointCount() = 0;
    // Appends a point (in the node's frame) with its direction, sets the points-changed
    // flag and counts it. False, nothing written, when the node already holds 64 points
    // or has no point list.
    virtual bool AddEmissionPoint(const CVector3* a_pPoint, const CVector3* a_pDirection) = 0;
    virtual void SetFlags(uint32_t a_ui32Bits) = 0;
    virtual void ClearFlags(uint32_t a_ui32Bits) { (void)a_ui32Bits; }
    // Sets (a_bOn) or clears bits of the emitter record's flag word; nothing without one.
    virtual void SetEmitterFlags(uint32_t a_ui32Bits, bool a_bOn) { (void)a_ui32Bits, (void)a_bOn; }
    virtual void SetEmitting(bool a_bOn) = 0;
    // Moves the node to a world position.
    virtual void SetPosition(const CVector3* a_pPosition) { (void)a_pPosition; }
    // Shows or hides the node's particles.
    virtual void SetVisible(bool a_bVisible) { (void)a_bVisible; }
    // The particle size property (kind 5) holds two size pairs, each a width and a
    // height: a_i32Pair 1 the start size, 2 the end size.
    virtual void SetSizePair(int32_t a_i32Pair, float a_fWidth, float a_fHeight) {
        (void)a_i32Pair, (void)a_fWidth, (void)a_fHeight;
    }
};
