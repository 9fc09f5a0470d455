#pragma once
// A volume of the level that tells the script when movables enter it, stay in it and
// leave it (a box or a sphere), or cross it forward and backward (a gate). Once per frame
// it tests the movables of its list against its geometry and keeps three presence bits,
// which its derived detectors act on. The heroes' zone hooks run and read it as a zone.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "heroes/interfaces/CKDetectorZoneInterface.h"
#include "scripting/ScriptingClassIds.h"

class CKDetectedMovable;
class CMultiGeometry;

class CKDetectorBase : public CKObject, public CKDetectorZoneInterface {
    K_DECLARE_CLASS(CKDetectorBase, CKObject)
public:
    // Flags word.
    static constexpr uint32_t kEntered = 1u << 1;  // a gate: crossed forward
    static constexpr uint32_t kInside = 1u << 2;   // never for a gate
    static constexpr uint32_t kLeft = 1u << 3;     // a gate: crossed backward
    static constexpr uint32_t kPresenceBits = kEntered | kInside | kLeft;
    static constexpr uint32_t kEnabled = 1u << 4;
    static constexpr uint32_t kInitiallyEnabled = 1u << 5;
    // Run by the music service, not the detect service.
    static constexpr uint32_t kNotRunByService = 1u << 8;
    // A box or sphere holds its movables only when every tested one is inside.
    static constexpr uint32_t kAllMovables = 1u << 10;
    // Presence indices of IsPresent.
    static constexpr uint32_t kPresenceEntered = 0, kPresenceInside = 1, kPresenceLeft = 2;

    static constexpr uint16_t kMsgEnable = 0x1100;
    static constexpr uint16_t kMsgDisable = 0x1101;
    static constexpr uint32_t kEnableCommand = 50000;
    static constexpr uint32_t kEnabledQuery = 2;

    // The record of OnCommand: kind 50000 with value 0 enables, 1 disables.
    struct Command {
        uint32_t m_ui32Kind;
        uint8_t m_ui8Value;
    };

    // Tests the movables and sets the presence bits; answers whether it ran (enabled, and
    // in the current sector or the common one, or the clock not running).
    bool Detect() override;
    // Presence bit a_ui32Index (0 entered, 1 inside, 2 left) while enabled.
    bool IsPresent(uint32_t a_ui32Index) const override;
    const CMultiGeometryBasic* GetZoneShape() const override;
    // Sets the enabled bit; switching off clears the presence bits.
    virtual void SetEnabled(bool a_bOn);

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: flags, geometry and movable-list references, sector. A geometry that is not
    // a CMultiGeometry, a list that is not a CKDetectedMovable, or either one missing,
    // refuses the record and leaves the detector as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Not restarted (0): back to the initially-enabled state.
    void Restart(int a_iArgument) override;
    int OnCommand(void* a_pCommand) override;
    // Id 2: enabled.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    bool IsEnabled() const { return (m_ui32Flags & kEnabled) != 0; }
    bool IsRunByService() const { return IsEnabled() && !(m_ui32Flags & kNotRunByService); }
    void ClearPresence() { m_ui32Flags &= ~kPresenceBits; }
    void RestartEnabled() { SetEnabled((m_ui32Flags & kInitiallyEnabled) != 0); }

    uint32_t m_ui32Flags = 0;
    CMultiGeometry* m_pGeometry = nullptr;
    CKDetectedMovable* m_pMovables = nullptr;
    uint32_t m_ui32Sector = 0;

protected:
    // The base part of a derived detector's record, refused under that record's name.
    int LoadDetectorFields(CKStream* a_pStream, const char* a_szRecord);
    void SaveDetectorFields(CKStream* a_pStream);

private:
    // Whether the detector's sector is skipped this frame.
    bool IsOutOfSector() const;
    void DetectGate();
    void DetectVolume();
};
