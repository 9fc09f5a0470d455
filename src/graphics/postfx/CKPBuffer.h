#pragma once
// The renderable that copies the rendered frame, once per frame in the post pass, into the
// off-screen pyramid whose level 0 the screen effects draw through (and the named texture
// of the level shows). Every loaded p-buffer is a user of the shared off-screen rasters.
#include <cstdint>

#include "graphics/render/CRendable.h"

class CKPBuffer : public CRendable {
    K_DECLARE_CLASS(CKPBuffer, CRendable)
public:
    static constexpr uint32_t kPostList = 16;
    static constexpr float kFirstSortKey = 10000.0f;

    CKPBuffer();
    ~CKPBuffer() override;

    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 0: the renderable's record, then the p-buffer texture by name.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;
    bool IsEnabled() override { return false; }
    void UpdateSortKey(int a_iMode) override;

    uint16_t GetFrameNumber() const { return m_ui16FrameNumber; }
    uint32_t GetQueueCount() const { return m_ui32Queued; }

private:
    void Unregister();

    uint16_t m_ui16FrameNumber;
    uint8_t m_bUser;
    uint32_t m_ui32Queued;
};
