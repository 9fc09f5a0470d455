#pragma once
// A piece of a level the player finishes. Its markers are commands sent to objects of
// the level so that they show whether the module is done.
#include "core/memory/CKArray.h"
#include "core/objects/CKIdentifiedObject.h"

class CKGameLevel;

// What a marker sends to its target's OnCommand.
struct CKMarkerCommand {
    uint32_t m_ui32Kind;
    uint32_t m_ui32Value;
};

class CKGameModule : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameModule, CKIdentifiedObject)
public:
    static constexpr uint16_t kSetDoneMessage = 0x200;
    static constexpr uint32_t kDoneQuery = 2;

    struct Marker {
        CKObject* m_pTarget;
        uint32_t m_ui32CommandKind;
        uint32_t m_ui32NotDoneValue;
        uint32_t m_ui32DoneValue;
    };

    CKGameModule();

    // 0x200 sets the done bit to the parameter's byte.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int) override { return 1; }
    // Kind 7: game level and scored byte. Kind 0: the markers, last first.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetGlobalPart() override;
    void ResetLevelPart() override;
    void DropLevelEntries() override;
    void ApplyProgress() override;

    virtual bool IsDone() const { return IsDoneBitSet(); }
    virtual void SendNotDoneCommands();
    virtual void SendDoneCommands();

    // The link's entry for the module's state becomes active, the other one inactive.
    void RefreshMarkers();
    void SetLink(CKObject* a_pLink) { m_pLink = a_pLink; }

    CKGameLevel* m_pGameLevel;
    uint8_t m_bScored;
    CKArray<Marker, 8> m_Markers;
    CKObject* m_pLink;  // a trigger synchronisation

private:
    void SendCommands(bool a_bDone);
};
