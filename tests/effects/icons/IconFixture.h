#pragma once
// What a button prompt or a target cursor needs around it: a renderer for the scene nodes,
// a camera service the test places, a 2D manager with the fonts the test gives it, an
// input manager loaded from a mapping record, a game manager, a prompt-scale service and
// the common sector scene. The directory's slots are given back at the end.
#include <gtest/gtest.h>

#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKGlyphDevice.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "graphics/SceneFixture.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CSGBranch.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/core/FakeManagers.h"
#include "support/core/RecordingManager2d.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "support/gameplay/FakeCameraService.h"

namespace icontest {

// A frame record whose three channels the test sets: scaled, unscaled, raw.
class IconTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    CKTimer* Step(float a_fScaled, float a_fRaw) {
        m_afDelta[0] = a_fScaled;
        m_afDelta[1] = a_fScaled;
        m_afDelta[2] = a_fRaw;
        return this;
    }
};

// The game manager's own command blocks, and the player it was asked to move a command for.
class IconGameManager : public testdata::FakeGameManager {
public:
    int RedirectCommand(int a_iPlayer, uint32_t a_ui32Hash, int a_iGroup, int a_iCommand) override {
        m_Players.push_back(a_iPlayer);
        return CKGameManagerInterface::RedirectCommand(a_iPlayer, a_ui32Hash, a_iGroup, a_iCommand);
    }
    std::vector<int> m_Players;
};

// A device whose control and code the test sets.
class FakeGlyphDevice : public CKObject, public CKGlyphDeviceInterface {
    K_DECLARE_CLASS_WITH(FakeGlyphDevice, CKObject, CKClassIdentity::Concrete(12, 2093, "FakeGlyphDevice"))
public:
    int32_t GetCommandCode(int32_t a_i32Command, const CKGlyphControl** a_ppControl) override {
        m_Asked.push_back(a_i32Command);
        *a_ppControl = m_bHasControl ? &m_Control : nullptr;
        return m_i32Code;
    }
    CKGlyphControl m_Control;
    bool m_bHasControl = true;
    int32_t m_i32Code = 'A';
    std::vector<int32_t> m_Asked;
};

inline const uint32_t kIconGameMap = HashString("IKCommonGameManager");
// The pad's button A shows this code (pad glyphs from 0xE800, two per control).
constexpr int32_t kIconPadButtonCode = 0xE810;
// The command key of the glyph animation that names command 0 of the game map.
constexpr int32_t kIconCommandKey = 7;

class IconFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        CKYellowPages::SetGameManager(&m_Game);
        CKInput::SetDeviceFactory(&m_Factory);
        m_Input.Init(nullptr);
        inputtest::BytesStream stream(testdata::InputMappingBytes(MappingSpec()));
        m_Input.Load(stream.Get(), 1);
        m_Input.SetControlScheme(0);
        CKYellowPages::SetInput(&m_Input);
        CKYellowPages::SetManager2d(&m_Manager2d);
        CKYellowPages::SetSrvCamera(&m_Camera);
        CKYellowPages::SetSrvInput(&m_SrvInput);
        m_pScene = Make<CSGBranch>();
        CKYellowPages::SetCommonSectorScene(m_pScene);
        m_pPage = KitTextureCreate(nullptr);
        m_pWide = MakeFont(true);
        m_pNarrow = MakeFont(false);
        m_Manager2d.m_Fonts = {m_pWide, m_pNarrow};
    }
    void TearDown() override {
        CKYellowPages::SetCommonSectorScene(nullptr);
        CKYellowPages::SetSrvInput(nullptr);
        CKYellowPages::SetSrvCamera(nullptr);
        CKYellowPages::SetManager2d(nullptr);
        CKYellowPages::SetInput(nullptr);
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetGameManager(nullptr);
        // The scene's children, then the materials (their kit materials hold the page).
        for (CNode* pNode : m_Quads)
            if (pNode->m_pParent) pNode->m_pParent->RemoveChild(pNode);
        SceneFixture::TearDown();
        for (CMaterial* p : m_Materials) delete p;
        FontDestroy(m_pWide);
        FontDestroy(m_pNarrow);
        KitTextureDestroy(m_pPage);
    }

    // Command 0 of the game map is the pad's button A; key 7 names it.
    static testdata::InputMappingSpec MappingSpec() {
        testdata::InputMappingSpec spec;
        spec.pads = 1;
        spec.keyboards = 1;
        spec.mapHashes = {kIconGameMap};
        spec.bindings = {testdata::InputBindingSpec().Alt(0, testdata::kInputPad, 8)};
        spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{1, 0}};
        spec.glyphs = {{static_cast<uint32_t>(kIconCommandKey), {{kIconGameMap, 0, 0, 0, 0.0f}}}};
        return spec;
    }

    // Glyph 0 is '?', glyph 1 the pad's button A (a wide font's extended code; a narrow
    // font finds its low byte, 0x10, in the direct table), glyph 2 'A' and glyph 3 'B'.
    Font2d* MakeFont(bool a_bWide) {
        Font2d* pFont = Font2dCreate();
        pFont->m_ui32Flags = a_bWide ? FONT2D_WIDE : 0;
        Font2dSetGlyphCount(pFont, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            Glyph2d& glyph = pFont->m_pGlyphs[i];
            glyph.m_pPage = m_pPage;
            glyph.m_fLeft = 0.25f * float(i);
            glyph.m_fTop = 0.5f;
            glyph.m_fRight = 0.25f * float(i + 1);
            glyph.m_fBottom = 1.0f;
        }
        pFont->m_aui16LowMap[uint8_t('?')] = 0;
        pFont->m_aui16LowMap[uint8_t('A')] = 2;
        pFont->m_aui16LowMap[uint8_t('B')] = 3;
        if (a_bWide) {
            pFont->m_ui32CodeBase = 0xE800;
            Font2dSetCodeMapLength(pFont, 0x20);
            pFont->m_pCodeMap[kIconPadButtonCode - 0xE800] = 1;
        } else {
            pFont->m_aui16LowMap[kIconPadButtonCode & 0xFF] = 1;
        }
        return pFont;
    }

    // A quad with one renderable and its material.
    CNode* MakeQuad() {
        CNode* pNode = Make<CNode>();
        CGeometry* pGeometry = MakeGeometry(0, 0, 0, 1);
        pNode->m_pFirstRenderable = pGeometry;
        CMaterial* pMaterial = new CMaterial();
        m_Materials.push_back(pMaterial);
        pMaterial->m_pMaterial = KitMaterialCreate();
        pGeometry->m_pMaterial = pMaterial;
        m_Quads.push_back(pNode);
        return pNode;
    }
    static CMaterial* MaterialOf(CNode* a_pNode) { return a_pNode->m_pFirstRenderable->GetMaterial(); }

    IconGameManager m_Game;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    testdata::RecordingManager2d m_Manager2d;
    testdata::FakeCameraService m_Camera;
    CKSrvInput m_SrvInput;
    CSGBranch* m_pScene = nullptr;
    KitTexture* m_pPage = nullptr;
    Font2d* m_pWide = nullptr;
    Font2d* m_pNarrow = nullptr;
    std::vector<CMaterial*> m_Materials;
    std::vector<CNode*> m_Quads;
    IconTimer m_Timer;
};

}  // namespace icontest
