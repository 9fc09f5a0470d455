#pragma once
// The global HDR node: it blends two glow records of its own, a default one for plain
// requests and a stack one for stacked requests (several owners may each push one; the
// newest wins), each toward its target over the request's time, and has the post-rendering
// effect draw with the stack record while any stacked request is pending, else with the
// default record.
#include <cstdint>

#include "core/memory/CKPooledList.h"
#include "effects/nodes/CKNodeFx.h"
#include "effects/screen/CKColourBlendState.h"

class CHDRData;
class CKHDRFxData;

class CKHDRNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKHDRNodeFx, CKNodeFx3d)
public:
    struct SStackEntry {
        CKHDRFxData* m_pData;
        void* m_pOwner;
        bool operator==(const SStackEntry& a_Other) const {
            return m_pData == a_Other.m_pData && m_pOwner == a_Other.m_pOwner;
        }
    };

    ~CKHDRNodeFx() override;

    // Registers for saving whatever the code, then the code reaches both records.
    int Notify(int a_iCode) override;
    // Kind 0: no request and no blend.
    int AfterLoad(int a_iKind) override;
    // Empties the stack.
    void Release() override;
    using CKNodeFx::Release;

    bool IsGlobal() const override { return true; }
    // The data comes through Play only.
    int SetFxData(CKFxDataInterface* a_pData) override { (void)a_pData; return 1; }
    // A plain request drives the default record, a stacked one is pushed on the stack and
    // drives the stack record. Never starts the node.
    int Play(CKFxDataInterface* a_pData, void* a_pOwner) override;
    void Abort() override { End(); }
    void Suspend() override {}
    void DeactivateIf(int a_iSector) override { (void)a_iSector; }
    void Update(CKTimer* a_pFrame) override;
    // Switches the glow off when it draws one of this node's records, empties the stack,
    // forgets the request and brings the default intensity to 0.
    void End() override;

    // The default blend heads toward nothing (intensity 0, white) at that intensity rate,
    // the stack is emptied (taken into the default record for a rate above 0), and the
    // request is forgotten: the node ends when the default record arrives.
    void StopDefault(float a_fRate);
    // Takes the stacked request of that data and owner away; the records head for what is
    // left.
    void RemoveStacked(CKHDRFxData* a_pData, void* a_pOwner);

    CKHDRFxData* GetPlainData() const;
    uint32_t GetStackCount() const { return m_lStack.Count(); }
    const SStackEntry* GetStackFront() const;

    CKPooledList<SStackEntry> m_lStack;  // newest at the front
    float m_f32DefaultIntensityRate = 0.0f;
    float m_f32DefaultColourRate = 0.0f;
    float m_f32StackColourRate = 0.0f;
    float m_f32StackIntensityRate = 0.0f;
    // Each blend moves its own colour.
    CKColourBlendState m_DefaultColourState;
    CKColourBlendState m_StackColourState;
    CHDRData* m_pDefaultHDR = nullptr;
    CHDRData* m_pStackHDR = nullptr;

protected:
    // Kind 0: the stack record's reference, then the default record's.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    void ClearRates();
};

// One step of a glow record toward a target (none: intensity 0 and opaque white) with its
// colour state at the rates given; true when the record has arrived.
bool StepHDRBlend(CHDRData* a_pRecord, const CHDRData* a_pTarget, CKColourBlendState& a_State, float a_fIntensityRate,
                  float a_fColourRate, float a_fDt);
