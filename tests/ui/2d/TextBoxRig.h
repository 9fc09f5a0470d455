#pragma once
// What the text-box tests share: a font of known advances built by hand, a 2D manager
// that lends it, a toolkit that records what was drawn together with the brush colour of
// every text, a localisation manager with text variables, and helpers to read the words.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/SceneTestSupport.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/FakeManagers.h"
#include "support/platform/RecordingToolkit2d.h"
#include "ui/2d/CTextBox2d.h"

namespace texttest {

// Text size whose glyph size (size x 0.108) is 1 view unit, give or take rounding.
constexpr float kUnitTextSize = 1.0f / 0.108f;
constexpr float kNear = 1e-4f;

inline std::u16string U16(const std::string& a_Text) { return std::u16string(a_Text.begin(), a_Text.end()); }
inline std::vector<uint16_t> Units(const std::u16string& a_Text) {
    std::vector<uint16_t> units(a_Text.begin(), a_Text.end());
    units.push_back(0);
    return units;
}
inline std::u16string Text(const uint16_t* a_pText, size_t a_uLength) {
    return std::u16string(reinterpret_cast<const char16_t*>(a_pText), a_uLength);
}

// An outline font of height 1 without paths: every printable ASCII character (space
// included) advances 1 height, "W" 2 heights, and "?" plus the pad glyph codes 0xE810 and
// 0xE811 1 height each (the code map starts at 0xE800). Other characters have no glyph.
class TestFont {
public:
    TestFont() {
        m_pFont = Font2dCreate();
        Font2dSetGlyphCount(m_pFont, 3);
        m_pFont->m_pGlyphs[0].m_fAdvance = 1.0f;
        m_pFont->m_pGlyphs[1].m_fAdvance = 2.0f;
        m_pFont->m_pGlyphs[2].m_fAdvance = 1.0f;
        for (uint32_t c = 32; c < 127; ++c) m_pFont->m_aui16LowMap[c] = 0;
        m_pFont->m_aui16LowMap[uint8_t('W')] = 1;
        Font2dSetCodeMapLength(m_pFont, 0x20);
        for (uint32_t i = 0; i < 0x20; ++i) m_pFont->m_pCodeMap[i] = kFont2dNoGlyph;
        m_pFont->m_ui32CodeBase = 0xE800;
        m_pFont->m_pCodeMap[0x10] = 2;
        m_pFont->m_pCodeMap[0x11] = 2;
    }
    ~TestFont() { FontDestroy(m_pFont); }
    TestFont(const TestFont&) = delete;
    TestFont& operator=(const TestFont&) = delete;
    Font2d* Get() const { return m_pFont; }

private:
    Font2d* m_pFont = nullptr;
};

// The recording toolkit, plus the brush colour in force at each text drawn.
class ColourRecorder final : public Kit2dToolkit {
public:
    ColourRecorder() { Kit2dInstall(this); }
    ~ColourRecorder() override { Kit2dInstall(nullptr); }

    struct DrawnText {
        std::u16string m_Text;
        float m_fX, m_fY;  // the word's origin in view units
        float m_fHeight;
        std::array<uint8_t, 4> m_Colour;
    };
    std::vector<DrawnText> Texts() const {
        std::vector<DrawnText> out;
        size_t uColour = 0;
        for (const testsupport::Recorded2dCall& call : m_Inner.Of("text"))
            out.push_back({call.m_Text, call.m_Transform.m_afPos[0], call.m_Transform.m_afPos[1], call.m_afArgs[0],
                           m_Colours[uColour++]});
        return out;
    }
    void Clear() {
        m_Inner.Clear();
        m_Colours.clear();
    }

    bool SetCamera(KitCamera* a_pCamera) override { return m_Inner.SetCamera(a_pCamera); }
    KitCamera* GetCamera() override { return m_Inner.GetCamera(); }
    void SetViewWindow(const Kit2dView& a_View) override { m_Inner.SetViewWindow(a_View); }
    Kit2dView GetViewWindow() override { return m_Inner.GetViewWindow(); }
    void SetLayerDepth(float a_fDepth) override { m_Inner.SetLayerDepth(a_fDepth); }
    bool Push() override { return m_Inner.Push(); }
    bool Pop() override { return m_Inner.Pop(); }
    void SetIdentity() override { m_Inner.SetIdentity(); }
    void Translate(float a_fX, float a_fY) override { m_Inner.Translate(a_fX, a_fY); }
    void Scale(float a_fX, float a_fY) override { m_Inner.Scale(a_fX, a_fY); }
    void Rotate(float a_fDegrees) override { m_Inner.Rotate(a_fDegrees); }
    void Apply(const KitMatrix* a_pMatrix) override { m_Inner.Apply(a_pMatrix); }
    KitMatrix GetTransform() override { return m_Inner.GetTransform(); }
    void SetBlend(EKitBlend a_eSource, EKitBlend a_eDestination) override { m_Inner.SetBlend(a_eSource, a_eDestination); }
    void FillPath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd,
                  EKit2dFillRule a_eRule) override {
        m_Inner.FillPath(a_pPath, a_pBrush, a_pMul, a_pAdd, a_eRule);
    }
    void StrokePath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd) override {
        m_Inner.StrokePath(a_pPath, a_pBrush, a_pMul, a_pAdd);
    }
    void DrawPolyline(const float* a_pPoints, uint32_t a_ui32Count, const uint8_t a_aui8Rgba[4], float a_fDepth) override {
        m_Inner.DrawPolyline(a_pPoints, a_ui32Count, a_aui8Rgba, a_fDepth);
    }
    void DrawText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                  const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd) override {
        std::array<uint8_t, 4> colour{};
        if (a_pBrush)
            for (int i = 0; i < 4; ++i) colour[i] = a_pBrush->m_aui8Colour[i];
        m_Colours.push_back(colour);
        m_Inner.DrawText(a_pFont, a_pText, a_ui32Length, a_fHeight, a_pBrush, a_pMul, a_pAdd);
    }

    testsupport::RecordingToolkit2d m_Inner;

private:
    std::vector<std::array<uint8_t, 4>> m_Colours;
};

// A localisation manager holding the given text variables (name, value), loaded as the
// game file's record would load it, and with a language loaded so that texts read.
class VariableSource {
public:
    explicit VariableSource(const std::vector<std::pair<std::string, int32_t>>& a_Variables) {
        testdata::ByteWriter game;
        game.U32(static_cast<uint32_t>(a_Variables.size()));
        for (const auto& variable : a_Variables) game.I32(variable.second).U32(HashString(variable.first.c_str()));
        game.U32(0).U32(0);  // no texts, no identified texts
        EXPECT_TRUE(scenetest::LoadRecord(&m_Loc, game.bytes, nullptr, 1));
        testdata::ByteWriter language;
        language.U16(0).U32(0).U32(0);  // no language numbers, no text units, no identified units
        EXPECT_TRUE(scenetest::LoadRecord(&m_Loc, language.bytes, nullptr, 3));
        EXPECT_TRUE(m_Loc.IsLoaded());
    }
    CLocManager* Get() { return &m_Loc; }

private:
    CLocManager m_Loc;
};

// Puts the directory slots the text boxes use back as they were.
class DirectoryScope {
public:
    DirectoryScope()
        : m_p2d(CKYellowPages::GetManager2d()), m_pLoc(CKYellowPages::GetLocManager()), m_pInput(CKYellowPages::GetInput()) {}
    ~DirectoryScope() {
        CKYellowPages::SetManager2d(m_p2d);
        CKYellowPages::SetLocManager(m_pLoc);
        CKYellowPages::SetInput(m_pInput);
    }

private:
    CKManager2dInterface* m_p2d;
    CLocManager* m_pLoc;
    CKInputInterface* m_pInput;
};

// A text box seen from outside: its words with their positions and lines.
struct LaidWord {
    std::u16string m_Text;
    float m_fX, m_fY;
    uint32_t m_ui32Line;
    bool m_bHidden;
};
inline std::vector<LaidWord> Words(const CTextBox2d& a_Box) {
    std::vector<LaidWord> out;
    for (uint32_t i = 0; i < a_Box.GetWordCount(); ++i)
        out.push_back({Text(a_Box.m_apWords[i], a_Box.GetWordLength(i)), a_Box.m_afWordPositions[i][0],
                       a_Box.m_afWordPositions[i][1], a_Box.m_aui16WordLines[i],
                       (a_Box.m_aui8WordFlags[i] & CTextBox2d::WORD_HIDDEN) != 0});
    return out;
}

// The base fixture: a 2D manager with the test font at index 2, the recording toolkit.
class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_2d.m_Fonts.assign(10, nullptr);
        m_2d.m_Fonts[2] = m_Font.Get();
        m_2d.m_fAspect = 2.0f;
        CKYellowPages::SetManager2d(&m_2d);
        CKYellowPages::SetLocManager(nullptr);
        CKYellowPages::SetInput(nullptr);
    }
    // A box of the given size with the test font, glyph size 1, no line gap.
    static void Prepare(CTextBox2d& a_Box, float a_fWidth, float a_fHeight, float a_fSpacing = 0.0f) {
        a_Box.m_fBoxWidth = a_fWidth;
        a_Box.m_fBoxHeight = a_fHeight;
        a_Box.m_fLineSpacing = a_fSpacing;
        a_Box.m_ui8AlignY = CTextBox2d::ALIGN_TOP;
        a_Box.SetTextSize(kUnitTextSize);
        ASSERT_TRUE(a_Box.SetFont(2));
    }
    static void Say(CTextBox2d& a_Box, const std::string& a_Text) { a_Box.SetText(a_Text.c_str()); }

    DirectoryScope m_Scope;
    TestFont m_Font;
    testdata::RecordingManager2d m_2d;
    ColourRecorder m_Kit;
};

}  // namespace texttest
