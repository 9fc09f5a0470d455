/*
 * Stands in for the input, graphics, game and display managers so that a test can send window
 * messages and then look at what reached them. Each fake answers its queries with constants or
 * plain fields and keeps its records in public members, which the test reads directly.
 * ResetToInitial and Shutdown, where a fake has them, clear nothing, so counts and lists last as
 * long as the object; a test that needs fresh ones makes a new fake.
 */
#pragma once
// Test doubles for the managers the window procedure talks to, set into the directory.
#include <vector>

#include "core/CKDisplayInterface.h"
#include "core/CKGameManagerInterface.h"
#include "core/CKGraphicInterface.h"
#include "core/CKInputInterface.h"

// One key message as received. The fields keep the order of OnKeyMessage's arguments, because the
// braces there fill them by position.
struct KeyCall {
    uintptr_t m_wParam;
    intptr_t m_lParam;
    int m_iDown;
};

class FakeInput : public CKInputInterface {
public:
    uint32_t GetCategory() const override { return 0; }
    uint32_t GetClassIndex() const override { return 4; }
    int Init(CApplicationRecord*) override { return 1; }
    int Shutdown() override { return 1; }
    void BeginFrame(CKTimer*) override {}
    void EndFrame(CKTimer*) override {}
    void ResetToInitial() override {}
    void StopRunning() override {}
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer*) override {}
    void OnKeyMessage(uintptr_t a_wParam, intptr_t a_lParam, int a_iDown) override {
        m_Keys.push_back({a_wParam, a_lParam, a_iDown});
    }
    // Repeats are kept too, so a test sees the whole sequence of switches and not just the last
    // state.
    void EnableXInput(bool a_bEnable) override { m_XInput.push_back(a_bEnable); }

    std::vector<KeyCall> m_Keys;
    std::vector<bool> m_XInput;
};

class FakeGraphic : public CKGraphicInterface {
public:
    uint32_t GetCategory() const override { return 0; }
    uint32_t GetClassIndex() const override { return 2; }
    int Init(CApplicationRecord*) override { return 1; }
    int Shutdown() override { return 1; }
    void BeginFrame(CKTimer*) override {}
    void EndFrame(CKTimer*) override {}
    void ResetToInitial() override {}
    void StopRunning() override {}
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer*) override {}
    bool CreateRenderer(CApplicationRecord*) override { return true; }
    void UpdateSceneTransforms() override {}
    // The result is the new count: 1 for the first call, 2 for the second.
    int ApplyVideoMode() override { return ++m_iVideoModes; }
    void FlushResourceArena() override {}
    void SetRendererFrameFlags(uint32_t) override {}
    void LoadShaderCache() override {}

    int m_iVideoModes = 0;
};

class FakeGameManager : public CKGameManagerInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 1000; }
    void ResetToInitial() override {}
    void StopRunning() override {}
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer*) override {}
    int Init() override { return 1; }
    void Start() override { ++m_iStarts; }
    void Shutdown() override {}
    bool OnModalFrame() override { return true; }
    void AfterLevelLoad() override {}
    bool AllowsDeviceMessages() override { return true; }
    void OnWindowClose() override { ++m_iCloses; }
    bool QuitStep() override { return true; }
    // Null, as from GetLevel, so a test with this fake must not lead into code that reads through
    // either pointer.
    const CVector3* GetCameraTargetPosition() override { return nullptr; }
    int GetCurrentLevelNumber() override { return 0; }
    void RequestSave(int, int) override {}
    CKLevel* GetLevel() override { return nullptr; }
    uint32_t GetFlags() const override { return 0; }

    int m_iCloses = 0;
    int m_iStarts = 0;
};

class FakeDisplay : public CKDisplayInterface {
public:
    void ClearScreen(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    bool CanSetGamma() const override { return m_bCanSetGamma; }
    float GetGamma() const override { return m_fGamma; }
    // Stores the value without asking m_bCanSetGamma, so a call made while that is false still
    // lands in m_Sets, where a test can notice it.
    void SetGamma(float a_fGamma) override {
        m_fGamma = a_fGamma;
        m_Sets.push_back(a_fGamma);
    }

    bool m_bCanSetGamma = true;
    float m_fGamma = 1.0f;
    // Empty at first although m_fGamma starts at 1.0, so setting 1.0 can be told from setting
    // nothing.
    std::vector<float> m_Sets;
};
