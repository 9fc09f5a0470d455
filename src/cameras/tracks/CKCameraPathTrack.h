#pragma once
// A camera that travels a path of the level at a constant speed, once or in a loop, and
// aims at the followed point, at a fixed point or at an offset from itself; a roll curve
// keyed by time tilts the view. Cut-scenes start it, rewind it and wait for its end.
#include "cameras/camera/CKCameraBase.h"
#include "core/memory/CKArray.h"

class CKPath;

struct CKCameraRollKey {
    float m_fTime;
    float m_fRoll;  // degrees
};

class CKCameraPathTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraPathTrack, CKCameraBase)
public:
    // Mode byte: bits 0-1 the aim, bit 2 loop.
    static constexpr uint8_t kAimMask = 3;
    static constexpr uint8_t kAimFollowed = 0;
    static constexpr uint8_t kAimFixedPoint = 1;
    static constexpr uint8_t kAimOffset = 2;
    static constexpr uint8_t kAimPathFrame = 3;
    static constexpr uint8_t kLoop = 1u << 2;

    // Frees the roll keys.
    void Release() override;
    int Notify(int a_iCode) override;
    // The camera block, then path, distance, speed, aim height, the counted roll keys,
    // the aim offset and the mode. A key count the record cannot hold, or a path
    // reference to something else, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    bool IsFinished() override;
    void Rewind() override { m_fDistance = 0.0f; }
    float GetRoll() override { return GetRollAt(m_fElapsed); }

    bool IsLooping() const { return (m_ui8Mode & kLoop) != 0; }
    // The roll curve: held before the first key and after the last, linear between.
    float GetRollAt(float a_fTime) const;

    CKPath* m_pPath = nullptr;
    float m_fDistance = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAimHeight = 0.0f;
    CKArray<CKCameraRollKey> m_RollKeys;
    float m_fElapsed = 0.0f;
    CVector3 m_AimOffset{0.0f, 0.0f, 0.0f};  // the fixed point in aim mode 1
    uint8_t m_ui8Mode = 0;

private:
    void FreeRollKeys();
};
