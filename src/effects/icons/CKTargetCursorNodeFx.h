#pragma once
// A target cursor: a scene node that comes in with a fade, pulses in size and alpha while
// shown, spins, faces the camera with a size factor by its distance, and fades out when
// dismissed. Every setter acts only for the owner that reserved it.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKTargetCursorFxData;
class CNode;
struct CMatrix;

class CKTargetCursorNodeFx : public CKNodeFx3d, public CKTargetCursorNodeInterface {
    K_DECLARE_CLASS(CKTargetCursorNodeFx, CKNodeFx3d)
public:
    // Flag bits besides Idle and Owned.
    static constexpr uint8_t kAppearing = 0x04;
    static constexpr uint8_t kDismissing = 0x08;
    static constexpr uint8_t kScaleRising = 0x10;
    static constexpr uint8_t kAlphaRising = 0x20;
    static constexpr uint8_t kNoCameraFacing = 0x40;

    ~CKTargetCursorNodeFx() override;
    // Makes the cursor's own matrix.
    int AfterLoad(int a_iKind) override;
    // Destroys the matrix, then the base's release.
    void Release() override;
    using CKNodeFx::Release;
    int Notify(int a_iCode) override;

    void Start() override;
    void End() override;
    void Update(CKTimer* a_pFrame) override;

    void SetPosition(void* a_pOwner, float a_fX, float a_fY, float a_fZ) override;
    // Restarts the appear phase, or the pulse at once without appear time.
    void Appear(void* a_pOwner) override;
    // Fades out over the data's dismiss time, or ends now (immediate, or no fade time).
    void BeginDismiss(void* a_pOwner, bool a_bImmediate);
    // BeginDismiss, then gives the node back: the fade finishes on its own.
    void Dismiss(void* a_pOwner, bool a_bImmediate) override;

    const CKTargetCursorFxData* GetCursorData() const;

    CNode* m_pCursorNode = nullptr;
    CMatrix* m_pMatrix = nullptr;  // owned
    float m_f32Timer = 0.0f;
    uint8_t m_ui8Alpha = 0;
    float m_f32ScaleNow = 0.0f;
    float m_f32Angle = 0.0f;  // degrees
    uint8_t m_ui8DismissAlphaFrom = 0;
    float m_f32DismissScaleFrom = 0.0f;

protected:
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    void ApplyAlpha();
    void SetFlag(uint8_t a_ui8Flag, bool a_bOn);
    // The alpha and scale pulse while shown, each reversing at its bounds.
    void Pulse(const CKTargetCursorFxData& a_Data, float a_fStep);
    // The matrix from the cursor's position: facing the camera, spun, sized, offset.
    void PlaceCursor(const CKTargetCursorFxData& a_Data);
};
