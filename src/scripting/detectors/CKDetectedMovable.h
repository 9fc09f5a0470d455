#pragma once
// The movables a detector tests: each entry names a hook or a scene node, the sector whose
// loading makes it present, whether the hero code has it tracked, and where it stood at
// the end of the detect service's last update (the start of a gate's crossing segment).
// An entry takes part in detection only while present and tracked.
//
// The entries of a list sit in one block taken when the record loads, linked in record
// order, so that nothing is allocated while the level plays.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKDetectedMovable : public CKObject {
    K_DECLARE_CLASS(CKDetectedMovable, CKObject)
public:
    struct Entry {
        CKObject* m_pMovable;
        CVector3 m_Previous;
        uint32_t m_ui32SectorKey;
        uint8_t m_bPresent;
        uint8_t m_bTracked;
        Entry* m_pNext;
        // Where it stands this frame (ReadPositions), read once for all the detectors of
        // the frame; m_bPlaced clear when it was not tested or has no place.
        CVector3 m_Current;
        uint8_t m_bPlaced;

        bool IsTested() const { return m_bPresent && m_bTracked; }
    };

    CKDetectedMovable() = default;
    ~CKDetectedMovable() override;
    CKDetectedMovable(const CKDetectedMovable&) = delete;
    CKDetectedMovable& operator=(const CKDetectedMovable&) = delete;

    // Frees the entries.
    void Release() override;
    // Kind 0: the count, then per entry the movable reference, the sector key and the
    // tracked byte. A count the stream cannot hold, or an entry that names no hook or scene
    // node, refuses the record and leaves the list as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Entries of that sector become present and start from where their movable stands.
    void EnableSector(uint32_t a_ui32Sector);
    void DisableSector(uint32_t a_ui32Sector);
    // Present and tracked entries read where their movable stands now; the others are not
    // placed.
    void ReadPositions();
    // Present and tracked entries take where their movable stands as their previous position.
    void StorePositions();
    // Present entries of the movable start from a_Position (a teleport crosses no gate).
    void ResetPosition(const CKObject* a_pMovable, const CVector3& a_Position);
    // Present entries of the movable that are not tracked become tracked, from where it stands.
    void EnableMovable(const CKObject* a_pMovable);
    // Present entries of the movable stop being tracked.
    void DisableMovable(const CKObject* a_pMovable);

    Entry* GetFirst() const { return m_pFirst; }
    uint32_t GetCount() const { return m_ui32Count; }

    // Where a hook's scene node or a scene node stands in the world; false for any other
    // object, or a hook without a node.
    static bool GetMovablePosition(const CKObject* a_pMovable, CVector3* a_pOut);
    // Whether an object can stand in an entry: a hook or a scene node.
    static bool IsMovable(const CKObject* a_pObject);

private:
    void FreeEntries();

    Entry* m_pEntries = nullptr;  // the block, m_ui32Count entries
    Entry* m_pFirst = nullptr;
    uint32_t m_ui32Count = 0;
};
