#pragma once
#include "core/io/CUniqueId.h"
#include "core/objects/CKObject.h"

// Base of the objects that carry a 128-bit identifier.
class CKIdentifiedObject : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKIdentifiedObject, CKObject)
public:
    // Flag bits the game structure gives meanings to: defined by the game file (kept
    // across levels), and done (finished, seen or played).
    static constexpr uint32_t kDefinedBit = 0x1;
    static constexpr uint32_t kDoneBit = 0x2;

    CKIdentifiedObject();

    void PreUnload() override;
    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    CUniqueId* GetIdentifier() override { return &m_Id; }
    int SetIdentifier(const CUniqueId* a_pId) override;
    const char* GetDebugName() override;

    virtual bool IsFlagged() const { return (m_ui32Flags & 1u) != 0; }
    // Whether the object belongs to the level loaded now; nothing here does.
    virtual bool IsCurrent() const { return false; }
    // Before the game file's record is read: clears bit 0 of the flag word.
    virtual void ResetGlobalPart();
    // Before a level file's record is read.
    virtual void ResetLevelPart() {}
    // When the level is left: what its file added goes.
    virtual void DropLevelEntries() {}
    virtual void Clear();
    // Two operations the game-structure classes give meanings to; nothing here.
    virtual void ApplyProgress() {}
    virtual void ResetProgress() {}

    bool IsDefinedByGame() const { return (m_ui32Flags & kDefinedBit) != 0; }
    bool IsDoneBitSet() const { return (m_ui32Flags & kDoneBit) != 0; }
    void SetDoneBit(bool a_bDone) { m_ui32Flags = a_bDone ? (m_ui32Flags | kDoneBit) : (m_ui32Flags & ~kDoneBit); }

    CUniqueId m_Id;
    uint32_t m_ui32Flags;
};

// Clears bit 0 of the object's flag word and answers the new flags.
uint32_t ClearActiveFlag(CKIdentifiedObject* a_pObject);

// Base of the game items linked to another game-structure element.
class CKGameLevelItem : public CKIdentifiedObject {
    K_DECLARE_ABSTRACT_CLASS(CKGameLevelItem, CKIdentifiedObject)
public:
    // The linked level or module is current.
    bool IsCurrent() const override;
    int Load(CKStream* a_pStream, int a_iKind) override;

    CKIdentifiedObject* m_pLink = nullptr;
};
