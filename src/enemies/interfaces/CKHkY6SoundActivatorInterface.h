#pragma once
// A rhythm device linked to the enemy group: it gives the note the enemies of a rhythm
// zone move to, and is told of the hits they take.
#include <cstdint>

#include "core/math/CVector3.h"

class CKObject;

class CKHkY6SoundActivatorInterface {
public:
    virtual ~CKHkY6SoundActivatorInterface() = default;
    // The step its sequence stands on.
    virtual int32_t GetCurrentStep() = 0;
    // The note number of a step of its sequence.
    virtual int32_t GetStepNote(int32_t a_i32Step) = 0;
    // An enemy of role a_ui8Role was hit at the position by the attacker; a_bHeavy for the
    // heavy soldiers' types.
    virtual void OnEnemyHit(uint8_t a_ui8Role, bool a_bHeavy, const CVector3& a_Position, CKObject* a_pAttacker) = 0;
};
