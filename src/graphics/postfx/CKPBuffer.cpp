/*
 * Copies the frame buffer into the shared off-screen rasters once per frame. Load makes the object
 * a user of those rasters; Release or the destructor ends that. Update queues the object and
 * counts a screen copy user, and Draw does the copy when the post list is drawn.
 */
#include "graphics/postfx/CKPBuffer.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/TextureNames.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKPBuffer);

CKPBuffer::CKPBuffer() : m_ui16FrameNumber(0), m_bUser(0), m_ui32Queued(0) {}

CKPBuffer::~CKPBuffer() { Unregister(); }

// m_bUser makes a registration end once, though both Release and the destructor come through here.
void CKPBuffer::Unregister() {
    if (!m_bUser) return;
    m_bUser = 0;
    offscreen::UnregisterUser();
}

void CKPBuffer::Release() {
    Unregister();
    m_pLightSet = nullptr;
}

int CKPBuffer::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKPBuffer::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    m_ui16FrameNumber = 0;
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    if (a_pStream->HasReadError()) {
        // Not yet handed to SetPBufferTexture, so the reference is given back here.
        if (pTexture) KitTextureDestroy(pTexture);
        return 1;
    }
    // A second load finds m_bUser set and does not count the object twice.
    if (!m_bUser) {
        m_bUser = 1;
        offscreen::RegisterUser();
    }
    if (pTexture) offscreen::SetPBufferTexture(pTexture);
    return 1;
}

void CKPBuffer::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    CRenderer* pRenderer = CRenderer::GetInstance();
    // A p-buffer held by CPostRenderingFx is updated by that effect and also added to the
    // renderer, so the frame number keeps the copy and the count to one per frame.
    if (!pRenderer || pRenderer->GetFrameNumber() == m_ui16FrameNumber) return;
    m_ui16FrameNumber = pRenderer->GetFrameNumber();
    QueueIn(a_ppRenderLists, kPostList);
    ++m_ui32Queued;
    // The post-rendering effect's draw gives the count back.
    pRenderer->AddScreenCopyUser();
}

void CKPBuffer::Draw(CKTimer*) {
    if (!(GetTextureCaps() & CKGraphic::kCapsFilteredStretch)) return;
    CRenderer* pRenderer = CRenderer::GetInstance();
    CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    if (!pDisplay || !pDisplay->GetFrameBuffer()) return;
    pRenderer->PushRenderStates();
    KitCamera* pCamera = KitCameraGetCurrent();
    // The copy goes to other rasters, so the camera's update is closed around it and reopened on
    // the same camera.
    if (pCamera) KitCameraEndUpdate(pCamera);
    KitRaster* pFrameBuffer = pDisplay->GetFrameBuffer();
    offscreen::PrepareRasters(pFrameBuffer->m_ui32Width, pFrameBuffer->m_ui32Height);
    offscreen::CopyFrame(pFrameBuffer, pRenderer->GetFrameNumber());
    if (pCamera) KitCameraBeginUpdate(pCamera);
    pRenderer->PopRenderStates();
}

void CKPBuffer::UpdateSortKey(int a_iMode) { m_fSortKey = a_iMode == 1 ? kFirstSortKey : 0.0f; }
