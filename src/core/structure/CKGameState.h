#pragma once
// A starting situation and, at the same time, the saved progress: the objects whose
// done bits it keeps, in four lists, each with one saved byte per object.
#include "core/memory/CKArray.h"
#include "core/objects/CKIdentifiedObject.h"

class CKGameModule;
class CKGameSpawnPoint;
class CKGameStructure;

class CKGameState : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameState, CKIdentifiedObject)
public:
    static constexpr uint32_t kListCount = 4;
    static constexpr uint32_t kSavesSpawnPointBit = 0x4;

    CKGameState();

    // Code 5 registers the spawn point when the state saves it.
    int Notify(int a_iCode) override;
    // Kind 5: the spawn point, then the bytes of lists 2, 3, 4 and 1.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kinds 7 (definition), 0 (entries the level adds) and 5 (the saved image).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Its spawn point's level is the loaded one.
    bool IsCurrent() const override;
    void ResetGlobalPart() override;
    void DropLevelEntries() override;
    void Clear() override;
    void ResetProgress() override;
    virtual void Apply();
    // Hands what reaching the state earns to the current profile; nothing here.
    virtual void GrantRewards() {}
    virtual void Capture();
    virtual void CopyFrom(const CKGameState* a_pOther);

    // Lists are numbered 1 to 4; list 2 holds modules.
    virtual uint32_t AddEntry(uint32_t a_ui32List, CKIdentifiedObject* a_pObject);
    virtual void RemoveEntry(uint32_t a_ui32List, uint32_t a_ui32Index);
    virtual void WriteByte(CKStream* a_pStream, int a_iKind, uint32_t a_ui32List, uint32_t a_ui32Index);
    virtual void ReadByte(CKStream* a_pStream, int a_iKind, uint32_t a_ui32List, uint32_t a_ui32Index);
    uint32_t AddEntry1(CKIdentifiedObject* a_pObject) { return AddEntry(1, a_pObject); }
    uint32_t AddEntry2(CKIdentifiedObject* a_pObject) { return AddEntry(2, a_pObject); }
    uint32_t AddEntry3(CKIdentifiedObject* a_pObject) { return AddEntry(3, a_pObject); }
    uint32_t AddEntry4(CKIdentifiedObject* a_pObject) { return AddEntry(4, a_pObject); }

    uint32_t CountCompletedModules() const;

    struct TrackedList {
        CKArray<CKIdentifiedObject*, 8> m_Objects;
        CKArray<uint8_t, 8> m_Bytes;
    };
    TrackedList& List(uint32_t a_ui32List) { return m_aLists[a_ui32List - 1]; }
    const TrackedList& List(uint32_t a_ui32List) const { return m_aLists[a_ui32List - 1]; }

    CKGameStructure* m_pGameStructure;
    CKGameSpawnPoint* m_pSpawnPoint;
    TrackedList m_aLists[kListCount];
    CKObject* m_pLinkedObject;

private:
    bool ReadDefinitionList(CKStream* a_pStream, uint32_t a_ui32List);
    bool ReadLevelList(CKStream* a_pStream, uint32_t a_ui32List);
    bool LoadImage(CKStream* a_pStream);
};
