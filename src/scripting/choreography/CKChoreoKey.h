#pragma once
// One step of a choreography: a place per actor (two vectors, a kind, a member and a taken
// flag) held for the key's duration.
#include <cstdint>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

struct CKChoreoEntry {
    CVector3 m_First;
    CVector3 m_Second;
    uint8_t m_ui8Kind = 0;
    // 255: none.
    uint8_t m_ui8Member = 255;
    // Run time only: 0 after load.
    uint8_t m_ui8Taken = 0;
};

class CKChoreoKey : public CKObject {
    K_DECLARE_CLASS(CKChoreoKey, CKObject)
public:
    // Bytes of an entry in the stream.
    static constexpr uint32_t kEntryBytes = 26;
    // Far above any formation's places, low enough that a damaged record cannot ask for
    // an unbounded array.
    static constexpr uint32_t kMaxEntries = 4096;
    static constexpr uint8_t kNoMember = 255;

    CKChoreoKey();

    // Frees the entries.
    void Release() override;
    // Registers with the saving manager on every code but the saving passes 4 to 6.
    int Notify(int a_iCode) override;
    // Every kind but 4 to 6: the entry count, the entries, the duration and the value.
    // A count the stream cannot hold or above kMaxEntries, or a duration below 0 or not
    // a number, refuses the record and leaves the key as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Every kind but 4 to 6: what Load reads; the saving passes write nothing.
    int Save(CKStream* a_pStream, int a_iKind) override;

    void ClearTaken();

    std::vector<CKChoreoEntry> m_Entries;
    float m_fDuration = 0.0f;
    uint16_t m_ui16Value = 0;
};
