#pragma once
// The game's manager. For now it plays the first level of its record, walks the camera
// target through the level's sectors, so that they stream in and out, and circles the
// display's camera around the arena at the origin, looking at its centre.
#include "game/CKGameManagerBase.h"

class CKY6GameManager : public CKGameManagerBase {
    K_DECLARE_CLASS(CKY6GameManager, CKGameManagerBase)
public:
    static constexpr float kDwellSeconds = 2.0f;
    // The camera's circle: radius and height around the arena's centre, and its speed.
    static constexpr float kCameraRadius = 17.0f;
    static constexpr float kCameraHeight = 6.0f;
    static constexpr float kCameraRadiansPerSecond = 0.25f;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CKTimer* a_pFrame) override;
    void ResetToInitial() override;

    int32_t GetFirstLevel() const { return m_i32FirstLevel; }
    int32_t GetTargetSector() const { return m_i32TargetSector; }

private:
    void MoveTargetTo(int32_t a_i32Sector);
    // Places the display's camera node on its circle at the current angle.
    void PlaceCamera();

    int32_t m_i32FirstLevel = -1;
    int32_t m_i32TargetSector = 0;
    float m_fDwell = 0.0f;
    float m_fCameraAngle = 0.0f;
};
