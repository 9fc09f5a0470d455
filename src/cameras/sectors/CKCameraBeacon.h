#pragma once
// A point of interest of the level: a hook with a scene node and a zone. Once the followed
// object has stayed in the zone for the beacon's delay, and the beacon is in view and faces
// the camera, the camera service turns the view toward it (the focus) and signals its
// event lists when the focus is gained and lost. The game switches beacons on and off.
//
// The beacon's scene anchor drives it: every frame the beacon moves its zone, puts itself
// in the service's list of active beacons and follows whether the followed object is in.
#include <cstdint>

#include "cameras/CamerasClassIds.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKSimpleHook.h"

class CMultiGeometryBasic;
struct CKBeaconViewRecord;

class CKCameraBeacon : public CKSimpleHook {
    K_DECLARE_CLASS(CKCameraBeacon, CKSimpleHook)
public:
    // Run flag bits.
    static constexpr uint8_t kRunActive = 1u << 0;
    static constexpr uint8_t kRunWasInside = 1u << 1;
    static constexpr uint8_t kRunInside = 1u << 2;
    // Loaded flag bits.
    static constexpr uint8_t kFlagInitiallyActive = 1u << 0;
    static constexpr uint8_t kFlagZoneFollowsNode = 1u << 1;
    static constexpr uint8_t kFlagKeepPitch = 1u << 2;
    // The framing presets of the service.
    static constexpr uint8_t kFramingPresetCount = 10;
    static constexpr uint16_t kMsgActivate = 0x700;
    static constexpr uint16_t kMsgDeactivate = 0x701;
    // Query 1: this beacon has the focus.
    static constexpr uint32_t kIsFocusedQuery = 1;

    ~CKCameraBeacon() override;

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The hook's notify; code 0 also goes to the zone.
    int Notify(int a_iCode) override;
    // Kind 0: what Load reads, event lists included.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The hook record, then for kind 0: flags, priority, zone, zone offset, facing
    // threshold, framing preset, delay and the focus gained and lost event lists. A zone
    // that is no shape, a framing preset past the service's presets or a number that is
    // not finite refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Argument 0 (not restarted): active as loaded.
    void Restart(int a_iArgument) override;
    // A CKHook::Command: value 0 switches on, 1 off.
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void OnAnchorUpdate(CKTimer* a_pFrame) override;

    // In the zone for the delay, in the view record's volume, and either focused already
    // or facing the camera.
    virtual bool IsVisible(const CKBeaconViewRecord& a_View);

    // Off also forgets whether the followed object was inside.
    void SetActive(bool a_bActive);
    bool IsFocused() const;
    void SignalFocus(bool a_bGained);
    // The beacon's scene-node world position (zero without a node).
    CVector3 GetPosition() const;
    uint8_t GetPriority() const { return m_ui8Priority; }
    uint8_t GetFramingPreset() const { return m_ui8FramingPreset; }
    bool KeepsPitch() const { return (m_ui8Flags & kFlagKeepPitch) != 0; }

    uint8_t m_ui8RunFlags = 0;
    uint8_t m_ui8Flags = 0;
    uint8_t m_ui8Priority = 0;
    uint8_t m_ui8FramingPreset = 0;
    CMultiGeometryBasic* m_pZone = nullptr;
    CVector3 m_ZoneOffset{0.0f, 0.0f, 0.0f};
    float m_fFacingThreshold = 0.0f;
    float m_fDelay = 0.0f;
    float m_fTimer = 0.0f;
    CKEventList m_FocusGainedEvents;
    CKEventList m_FocusLostEvents;

private:
    void MoveZone();
};
