#pragma once
// A place the heroes restart from: a beacon in a sector of a level, with an effect and
// the triggers to fire when it is activated.
#include "core/objects/CKEventList.h"
#include "core/objects/CKIdentifiedObject.h"

class CKGameLevel;
class CKGameStructure;
struct CVector3;

class CKGameSpawnPoint : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameSpawnPoint, CKIdentifiedObject)
public:
    static constexpr int32_t kNoSector = -2;
    static constexpr uint16_t kMakeCurrentMessage = 0x202;
    static constexpr uint16_t kMakeStartMessage = 0x203;
    static constexpr uint16_t kSaveHereMessage = 0x204;
    static constexpr uint32_t kIsCurrentQuery = 3;

    CKGameSpawnPoint();

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 7: game level, sector number, linked object. Kind 0: beacon handle, effect,
    // event list.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    // Its game level is the loaded one.
    bool IsCurrent() const override;
    void ResetGlobalPart() override;
    void ResetLevelPart() override;
    // The effect and the trigger pool slice go with the level.
    void DropLevelEntries() override;

    // The beacon's position; false (and the vector untouched) when no beacon answers.
    virtual bool GetPosition(CVector3* a_pOut) const;
    virtual bool HasBeacon() const;
    virtual int AnswerZero() { return 0; }
    // What the camera service starts a level from: the node to follow (none: the game
    // manager's), and the position the first camera starts from (the beacon's).
    virtual CKObject* GetCameraTarget() const { return nullptr; }
    bool HasStartPosition() const { return HasBeacon(); }
    bool GetStartPosition(CVector3* a_pOut) const { return GetPosition(a_pOut); }
    // Fires the triggers; true when the spawn point's sector is active in the level.
    virtual bool Activate();

    CKGameStructure* GetGameStructure() const;

    CKGameLevel* m_pGameLevel;
    int32_t m_i32Sector;
    uint16_t m_aui16Beacon[4];  // all 0xFFFF: none
    CKObject* m_pEffect;
    CKEventList m_Events;
    CKObject* m_pLinkedObject;

private:
    void MakeCurrent();
};
