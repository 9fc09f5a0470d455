#pragma once
// A looping timeline of keys that a group of actors follows: the group advances it by the
// frame time and reads the current key's places. A long frame moves on one key at most,
// keeping the surplus time; the places taken in one key stay taken in the next.
#include <cstdint>
#include <vector>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKChoreoKey;
class CKTimer;

class CKChoreography : public CKObject {
    K_DECLARE_CLASS(CKChoreography, CKObject)
public:
    CKChoreography();

    // Registers with the saving manager on every code but the saving passes 4 to 6.
    int Notify(int a_iCode) override;
    // Every kind but 4 to 6: time, current key, key count and the key references. A key
    // that is missing or no choreography key, a current key past the keys, or a time that
    // is not a finite number refuses the record and leaves the choreography as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Every kind but 4 to 6: what Load reads; the saving passes write nothing.
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Adds the frame time; answers true when the current key's duration was reached,
    // having moved to the next key (after the last, the first), or restarted a lone key.
    // Without keys it answers false.
    bool Advance(CKTimer* a_pFrame);
    bool Advance(float a_fFrameTime);
    // The first key, from its start, with no place taken.
    void Reset();
    // Null when there are no keys.
    CKChoreoKey* GetCurrentKey() const;

    float m_fTime = 0.0f;
    uint8_t m_ui8CurrentKey = 0;
    std::vector<CKChoreoKey*> m_Keys;
};
