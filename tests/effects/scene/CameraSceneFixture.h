#pragma once
// A scene for the effect nodes that face the camera: a kit camera on a frame of its own, and
// the scene's camera node standing in for the renderer's while the test runs.
#include <gtest/gtest.h>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "graphics/SceneFixture.h"
#include "platform/kit/scene/KitCamera.h"

namespace effectstest {

class CameraSceneFixture : public scenetest::SceneFixture {
protected:
    explicit CameraSceneFixture(uint32_t a_ui32Seed) : m_ui32Seed(a_ui32Seed) {}
    void SetUp() override {
        SceneFixture::SetUp();
        CKVisualRandom::Seed(m_ui32Seed);
        m_pCamera = KitCameraCreate();
        m_pCameraFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
        KitCameraSetFarClipPlane(m_pCamera, 1000.0f);
        m_pCameraNode = Make<CNode>();
        m_pSavedCameraNode = g_pCameraNode;
        g_pCameraNode = m_pCameraNode;
        ClearLastRecordError();
    }
    void TearDown() override {
        g_pCameraNode = m_pSavedCameraNode;
        KitCameraSetFrame(m_pCamera, nullptr);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        SceneFixture::TearDown();
        ClearLastRecordError();
    }

    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pCameraFrame = nullptr;
    CNode* m_pCameraNode = nullptr;
    CSGMovable* m_pSavedCameraNode = nullptr;

private:
    uint32_t m_ui32Seed;
};

}  // namespace effectstest
