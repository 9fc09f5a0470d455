#pragma once
// The light puzzle's shared component: the registered light targets, the ten fog-box nodes
// that draw the shining rays' shafts, the aim marker of the cranked mirror, and the crank
// input options.
#include <cstdint>

#include "gameplay/CKMecaCpntBase.h"
#include "puzzles/PuzzlesClassIds.h"

struct CMatrix;
class CFogBoxNodeFx;
class CKHkLightBase;
class CNode;

class CKLightMecaCpnt : public CKMecaCpntBase {
    K_DECLARE_CLASS(CKLightMecaCpnt, CKMecaCpntBase)
public:
    static constexpr uint32_t kFogBoxSlots = 10;
    // The target array grows and shrinks by this many entries, never below it.
    static constexpr uint32_t kTargetStep = 5;
    // A shaft's density per unit of beam length.
    static constexpr float kShaftDensity = 0.006666667f;

    struct SFogBoxSlot {
        CFogBoxNodeFx* m_pNode;
        CKObject* m_pUser;  // the ray drawing its shaft there; null while free
    };

    CKLightMecaCpnt() = default;
    ~CKLightMecaCpnt() override;

    // Kind 0: ten fog-box nodes (the first reference fills the last slot), the aim marker,
    // a float kept for the data, the two crank input bytes.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void OnLoaded() override { ResetLights(); }
    void OnRelease() override { FreeTargets(); }

    // An empty target array of the first capacity, every slot and the marker free.
    void ResetLights();
    void AddTarget(CKHkLightBase* a_pHook);
    // An absent hook changes nothing.
    void RemoveTarget(CKHkLightBase* a_pHook);
    // The nearest registered target that the ray's beam passes close to and sees, within the
    // free length; null when none. At equal distance the earlier registered wins.
    CKHkLightBase* FindLightTarget(CKHkLightBase* a_pRay, float a_fFreeLength) const;

    // The ray's shaft at the box matrix with the density: its slot, else the first free one.
    // False when no slot or box can be had: the ray then draws no shaft.
    bool UpdateFogBox(CKObject* a_pRay, const CMatrix* a_pMatrix, float a_fDensity);
    void ReleaseFogBox(CKObject* a_pRay);
    // The slot the ray draws in; -1 when none.
    int32_t FindFogBoxSlot(const CKObject* a_pRay) const;

    // The marker follows whichever mirror calls; only its owner hides it.
    void ShowAimMarker(CKObject* a_pMirror, const CMatrix* a_pMatrix);
    void HideAimMarker(CKObject* a_pMirror);

    uint32_t GetTargetCount() const { return m_ui32TargetCount; }
    uint32_t GetTargetCapacity() const { return m_ui32TargetCapacity; }
    CKHkLightBase* GetTarget(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32TargetCount ? m_ppTargets[a_ui32Index] : nullptr;
    }

    SFogBoxSlot m_FogBoxSlots[kFogBoxSlots] = {};
    CNode* m_pAimMarker = nullptr;
    CKObject* m_pAimMarkerOwner = nullptr;
    float m_fSpareValue = 0.0f;
    uint8_t m_bRawCrankInput = 0;
    uint8_t m_bDirectCrankInput = 0;

private:
    void FreeTargets();
    // A new block of the capacity with the entries copied; false (nothing changed) without memory.
    bool Resize(uint32_t a_ui32Capacity);

    CKHkLightBase** m_ppTargets = nullptr;
    uint32_t m_ui32TargetCapacity = 0;
    uint32_t m_ui32TargetCount = 0;
};
