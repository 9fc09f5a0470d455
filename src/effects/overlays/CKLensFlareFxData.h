#pragma once
// A lens flare (played by CKLensFlareNodeFx): the flare parameters the screen's lens
// flare draws. Scripts start it, stop it, or start it from a new light position; the
// data keeps the node it plays on reserved so that it can stop it.
#include "effects/nodes/CKFxData.h"

class CLensFlareData;

class CKLensFlareFxData : public CKFxData {
    K_DECLARE_CLASS(CKLensFlareFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 14092;
    // Stops the flare this data plays.
    static constexpr uint16_t kMsgStop = 0x1B01;
    // Moves the light to the parameter's position (a marker beacon; none keeps the light
    // where it is), then plays.
    static constexpr uint16_t kMsgPlayAt = 0x1B91;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Clears the held node whatever the kind, then the record (kind 0).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Code 0 (the level's) is passed on to the flare parameters.
    int Notify(int a_iCode) override;
    // Releases the flare parameters' resources.
    void Release() override;
    // The play message, kMsgStop and kMsgPlayAt, each consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    // Stops the node it holds (if it still does), then borrows a free one, reserved for
    // this data; none when every node is busy.
    void Play();
    // Stops the node it holds, if it still does.
    void StopPlaying();
    // The node it holds, or null; a node the effect service took back is forgotten.
    CKFxNodeInterface* HeldNode();

    CLensFlareData* m_pLensFlareData = nullptr;
    CKFxNodeInterface* m_pNodeFx = nullptr;

protected:
    // The parameters' reference; one that names anything else is refused.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
