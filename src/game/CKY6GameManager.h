#pragma once
// The game's manager. For now it plays the first level of its record, walks the camera
// target through the level's sectors, so that they stream in and out, and circles the
// display's camera around the arena at the origin, looking at its centre. The arena's
// small props cast blob shadows on its floor, and every few seconds a colour fade tints the
// screen and goes back, cycling through a few tints.
#include "game/CKGameManagerBase.h"
#include "graphics/shadows/CKShadowInstance.h"

class CColorizedScreenFx;
class CKShadowCpnt;
class CNode;

class CKY6GameManager : public CKGameManagerBase {
    K_DECLARE_CLASS(CKY6GameManager, CKGameManagerBase)
public:
    static constexpr float kDwellSeconds = 2.0f;
    // The camera's circle: radius and height around the arena's centre, and its speed.
    static constexpr float kCameraRadius = 17.0f;
    static constexpr float kCameraHeight = 6.0f;
    static constexpr float kCameraRadiansPerSecond = 0.25f;
    // Nodes under the scene root with a bounding sphere up to this radius are props that
    // cast shadows; the arena's floor is the plane y = kArenaFloorY (there is no collision
    // service yet to find the ground under them).
    static constexpr float kPropRadius = 2.0f;
    static constexpr float kArenaFloorY = 0.0f;
    static constexpr uint32_t kMaxCasters = 8;
    // A tint starts this often; each goes to its colour and back within that time.
    static constexpr float kEffectSeconds = 6.0f;
    static constexpr uint32_t kTintCount = 3;

    ~CKY6GameManager() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CKTimer* a_pFrame) override;
    void ResetToInitial() override;

    int32_t GetFirstLevel() const { return m_i32FirstLevel; }
    int32_t GetTargetSector() const { return m_i32TargetSector; }
    uint32_t GetCasterCount() const { return m_ui32Casters; }
    const CColorizedScreenFx* GetFade() const { return m_pFade; }
    uint32_t GetTintsStarted() const { return m_ui32TintsStarted; }

private:
    void MoveTargetTo(int32_t a_i32Sector);
    // Places the display's camera node on its circle at the current angle.
    void PlaceCamera();
    // Registers the props drawn so far with the shadow service, once per level start.
    void RegisterCasters();
    void RemoveCasters();
    // Starts the next tint of the cycle on the fade, made and handed to the renderer first.
    void StartNextTint();
    void RemoveFade();

    int32_t m_i32FirstLevel = -1;
    int32_t m_i32TargetSector = 0;
    float m_fDwell = 0.0f;
    float m_fCameraAngle = 0.0f;
    bool m_bCastersTried = false;
    uint32_t m_ui32Casters = 0;
    CKShadowCpnt* m_apShadowCpnts[kMaxCasters] = {};
    CNode* m_apCasterNodes[kMaxCasters] = {};
    CKShadowCaster m_aCasters[kMaxCasters];
    CColorizedScreenFx* m_pFade = nullptr;
    float m_fEffectClock = 0.0f;
    uint32_t m_ui32TintsStarted = 0;
};
