// Shader objects made from shader records: the kit's checks on the tokens, the constant
// slots their key gives them, what they bind and upload, and records that are refused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "graphics/GraphicsErrors.h"
#include "graphics/shaders/CNullShader.h"
#include "graphics/shaders/CPixelShader.h"
#include "graphics/shaders/CShaderConstant.h"
#include "graphics/shaders/CShaderKey.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/shaders/CVertexShader.h"
#include "graphics/shaders/ShaderCreate.h"
#include "graphics/shaders/ShaderTokenBuffer.h"
#include "graphics/shaders/ShaderTestSupport.h"
#include "platform/kit/scene/KitShader.h"
#include "writers/graphics/ShaderCacheBytes.h"

using shadertest::Key;
using shadertest::Reader;
using shadertest::Writer;
using testdata::ByteWriter;
using testdata::ShaderStage;
using testdata::ShaderTokens;

namespace shaderobjectstest {
namespace {

// Makes vertex and pixel shaders from records, a token count followed by the tokens, and checks
// the kit's state after each step. A created shader gets its list of constant slots from its key;
// the slots point into float banks that exist only while a shader manager does, so the fixture
// creates one for each test. Values go from the banks to the device registers slot by slot or all
// at once. Two failures are kept apart: tokens the device refuses leave the stream readable, while
// a short or oversize record puts it in error.
std::vector<uint8_t> Record(const std::vector<uint32_t>& a_Tokens) {
    ByteWriter bytes;
    testdata::WriteShaderTokens(bytes, a_Tokens);
    return bytes.bytes;
}

// Keeps order and repeats, as both are part of what the key decides.
std::vector<uint32_t> SlotIds(const CShader& a_Shader) {
    std::vector<uint32_t> ids;
    for (const CShaderConstant* pSlot : a_Shader.GetConstants()) ids.push_back(pSlot->m_ui32Id);
    return ids;
}

// A shader manager for the constant banks, and a clean kit state.
class ShaderObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        KitShaderResetState();
        m_pManager = new CShaderManager();
    }
    void TearDown() override {
        delete m_pManager;
        KitShaderResetState();
    }
    // A shader of the stage made from a valid record.
    template <class TShader>
    std::unique_ptr<TShader> Make(const CShaderKey& a_Key) {
        // The stage follows from TShader, so the cast back down below is to the type that was
        // created. Both branches are compiled for either type, which is why they meet in CShader*.
        const bool bPixel = std::is_same_v<TShader, CPixelShader>;
        Reader stream(Record(ShaderTokens(bPixel ? ShaderStage::kPixel : ShaderStage::kVertex)));
        CShader* pShader = bPixel ? static_cast<CShader*>(CreatePixelShader(a_Key, stream.Get()))
                                  : static_cast<CShader*>(CreateVertexShader(a_Key, stream.Get()));
        EXPECT_NE(pShader, nullptr);
        return std::unique_ptr<TShader>(static_cast<TShader*>(pShader));
    }

    CShaderManager* m_pManager = nullptr;
};

// Stands in for the object being drawn. The counter has two uses: it counts the prepare calls, and
// its address is the parameter block, so a test can recognise the pointer handed to the device.
class Target : public CShaderTarget {
public:
    bool IsShaderReady() override { return m_bReady; }
    void PrepareShaderDraw() override { ++m_iPrepared; }
    const void* GetShaderParameters() override { return &m_iPrepared; }
    bool m_bReady = false;
    int m_iPrepared = 0;
};

TEST_F(ShaderObjectsTest, SlotsLieBackToBackInTheirBanksWhileTheManagerLives) {
    EXPECT_EQ(CShaderConstant::Get(21), nullptr);
    ASSERT_NE(CShaderConstant::GetVertexFloats(), nullptr);
    // The next free register of each bank, vertex first. Slots 0 to 11 are the vertex ones and the
    // rest pixel ones, and both banks count from register 0.
    uint32_t ui32Next[2] = {0, 0};
    for (uint32_t i = 0; i < CShaderConstant::kSlotCount; ++i) {
        const CShaderConstant* pSlot = CShaderConstant::Get(i);
        const bool bPixel = i >= 12;
        EXPECT_EQ(pSlot->m_ui32Id, i);
        EXPECT_EQ(pSlot->m_ui16FirstRegister, ui32Next[bPixel]) << "slot " << i;
        // A register is four floats, so a slot's data starts at 4 times its first register:
        // register 21 begins at float 84 of the bank.
        EXPECT_EQ(pSlot->m_pData, (bPixel ? CShaderConstant::GetPixelFloats() : CShaderConstant::GetVertexFloats()) +
                                      4 * pSlot->m_ui16FirstRegister);
        ui32Next[bPixel] += pSlot->m_ui16RegisterCount;
    }
    EXPECT_EQ(ui32Next[0], 233u);
    EXPECT_EQ(ui32Next[1], 18u);
    // Slot 11 is by far the largest; it leaves 233 - 210 = 23 vertex registers to slots 0 to 10.
    EXPECT_EQ(CShaderConstant::Get(11)->m_ui16RegisterCount, 210u);
    delete m_pManager;
    // Keeps TearDown from deleting the manager a second time.
    m_pManager = nullptr;
    EXPECT_EQ(CShaderConstant::GetVertexFloats(), nullptr);
    EXPECT_EQ(CShaderConstant::Get(5)->m_pData, nullptr) << "slots let go of freed banks";
}

// The alternate layout shortens the vertex list for type 4 with flags 0 and 8, dropping 4, 5 and
// 9, but lengthens the pixel list for flag 0 by 18, 13 and 14. Slots may repeat: pixel type 10
// with flags 0, 6 and 10 lists slot 18 twice, while vertex slot 8 comes once even with both type
// 10 and flag 10.
TEST_F(ShaderObjectsTest, TheKeyChoosesTheConstantSlotsInOrder) {
    struct Case {
        const char* m_szWhat;
        bool m_bPixel;
        CShaderKey m_Key;
        bool m_bAlternate;
        std::vector<uint32_t> m_Ids;
    } aCases[] = {
        {"vertex, type 4, flags 0 and 8", false, Key(4, {0, 8}), false, {0, 3, 7, 10, 1, 4, 5, 9}},
        {"vertex, type 4, flags 0 and 8, alternate", false, Key(4, {0, 8}), true, {0, 3, 7, 10, 1}},
        {"vertex, plain", false, Key(0), false, {3, 1}},
        {"vertex, flags 6, 3, 10", false, Key(0, {6, 3, 10}), false, {2, 3, 11, 8, 1}},
        {"vertex, type 2", false, Key(2), false, {3, 6, 1}},
        {"vertex, type 5", false, Key(5), false, {3, 7, 1}},
        {"vertex, type 6", false, Key(6), false, {3, 7, 10, 1}},
        {"vertex, type 10", false, Key(10), false, {3, 8, 1}},
        {"vertex, type 10, flag 10: slot 8 once", false, Key(10, {10}), false, {3, 8, 1}},
        {"vertex, type 11, flag 0", false, Key(11, {0}), true, {3, 1, 4}},
        {"pixel, plain", true, Key(0), false, {19, 15}},
        {"pixel, flag 0", true, Key(0, {0}), false, {19, 15}},
        {"pixel, flag 0, alternate", true, Key(0, {0}), true, {19, 15, 18, 13, 14}},
        {"pixel, type 10, flags 0, 6, 10", true, Key(10, {0, 6, 10}), false, {12, 19, 18, 15, 14, 18, 16, 17}},
        {"pixel, type 11, flag 0", true, Key(11, {0}), false, {19, 15, 14, 18}},
        {"pixel, type 2", true, Key(2), false, {19, 15, 20}},
    };
    for (const Case& c : aCases) {
        // A fresh shader for each case, as the slots are appended to whatever its list already
        // has.
        CNullShader shader;
        ASSERT_TRUE(c.m_bPixel ? AppendPixelConstants(&shader, c.m_Key, c.m_bAlternate)
                               : AppendVertexConstants(&shader, c.m_Key, c.m_bAlternate));
        EXPECT_EQ(SlotIds(shader), c.m_Ids) << c.m_szWhat;
    }
}

TEST_F(ShaderObjectsTest, ACreatedShaderKeepsItsTokensAndWritesItsRecordBack) {
    // Five tokens between the version and the end token make seven in all; the end token is thus
    // at index 6 of the buffer checked below.
    const std::vector<uint8_t> record = Record(ShaderTokens(ShaderStage::kVertex, 5));
    Reader stream(record);
    std::unique_ptr<CVertexShader> pShader(CreateVertexShader(Key(4, {0, 8}), stream.Get()));
    ASSERT_NE(pShader, nullptr);
    EXPECT_EQ(stream->Tell(), static_cast<int32_t>(record.size()));
    EXPECT_EQ(SlotIds(*pShader), (std::vector<uint32_t>{0, 3, 7, 10, 1, 4, 5, 9}));
    EXPECT_EQ(pShader->GetConstants().Capacity(), 50u);
    Writer out;
    ASSERT_TRUE(pShader->Write(out.Get()));
    EXPECT_EQ(out.Bytes(), record);

    Reader again(record);
    ASSERT_TRUE(pShader->ReadTokens(again.Get()));
    EXPECT_EQ(GetShaderTokenBuffer()[6], 0x0000FFFFu);

    pShader->Release();
    EXPECT_EQ(pShader->GetHandle(), nullptr);
    Writer empty;
    ASSERT_TRUE(pShader->Write(empty.Get()));
    EXPECT_EQ(empty.Bytes(), Record({})) << "a released shader has no byte code";
}

TEST_F(ShaderObjectsTest, TokensTheDeviceRefusesGiveNoShaderButAreConsumed) {
    std::vector<uint32_t> noEnd = ShaderTokens(ShaderStage::kVertex);
    noEnd.pop_back();
    struct Case {
        const char* m_szWhat;
        bool m_bPixel;
        std::vector<uint32_t> m_Tokens;
    } aCases[] = {
        {"no tokens", false, {}},
        {"pixel tokens for a vertex shader", false, ShaderTokens(ShaderStage::kPixel)},
        {"vertex tokens for a pixel shader", true, ShaderTokens(ShaderStage::kVertex)},
        {"no end token", false, noEnd},
        {"only a version token", true, {0xFFFF0200u}},
    };
    for (const Case& c : aCases) {
        std::vector<uint8_t> bytes = Record(c.m_Tokens);
        // A marker right behind the record. Reading it back proves that the refused tokens were
        // consumed to the last one, which lets a cache go on with its next record.
        bytes.push_back(0x5A);
        Reader stream(bytes);
        CShader* pShader = c.m_bPixel ? static_cast<CShader*>(CreatePixelShader(Key(0), stream.Get()))
                                      : static_cast<CShader*>(CreateVertexShader(Key(0), stream.Get()));
        EXPECT_EQ(pShader, nullptr) << c.m_szWhat;
        delete pShader;
        EXPECT_FALSE(stream->HasReadError()) << c.m_szWhat;
        EXPECT_EQ(stream->ReadU8(), 0x5A) << c.m_szWhat << ": the record's tokens were all read";
    }
}

TEST_F(ShaderObjectsTest, ATokenCountOverTheBufferIsRefusedWithItsOffset) {
    // The first count that does not fit and the largest a 32-bit field can hold.
    for (uint32_t ui32Count : {kShaderTokenBufferSize + 1, 0xFFFFFFFFu}) {
        ByteWriter bytes;
        // The first word is not part of the record; skipping it puts the count at offset 4, so the
        // report is shown to give the place in the stream and not in the record.
        bytes.U32(0xAAAAAAAA).U32(ui32Count).U32(0xFFFE0300).U32(0x0000FFFF);
        Reader stream(bytes.bytes);
        stream->Skip(4);
        // Forgets the error of the round before, so that the check below can pass only on one
        // reported by this call.
        ClearLastKErrCode();
        testing::internal::CaptureStderr();
        EXPECT_EQ(CreateVertexShader(Key(0), stream.Get()), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("K_Err: SHADER_RECORD_TOO_LARGE"), std::string::npos) << said;
        EXPECT_TRUE(graphicstest::LastReportIsGraphicsError(kShaderRecordTooLarge));
        EXPECT_NE(said.find("offset 4 "), std::string::npos) << said;
        EXPECT_TRUE(stream->HasReadError()) << "the stream's reader stops";
    }
    // The largest record that fits is read whole.
    std::vector<uint32_t> full = ShaderTokens(ShaderStage::kPixel, kShaderTokenBufferSize - 2);
    // The 2 left out above are the version and end tokens, so the record fills the buffer to its
    // last entry.
    ASSERT_EQ(full.size(), kShaderTokenBufferSize);
    Reader stream(Record(full));
    std::unique_ptr<CPixelShader> pShader(CreatePixelShader(Key(0), stream.Get()));
    ASSERT_NE(pShader, nullptr);
    uint32_t ui32Count = 0;
    KitShaderGetFunction(pShader->GetHandle(), &ui32Count);
    EXPECT_EQ(ui32Count, kShaderTokenBufferSize);
}

TEST_F(ShaderObjectsTest, TruncatedRecordsGiveNoShader) {
    const std::vector<uint8_t> record = Record(ShaderTokens(ShaderStage::kVertex));
    // Runs from part of the count, over a count with no tokens, to all but the last byte. The
    // whole record is left out because it would give a shader.
    for (size_t cut = 1; cut < record.size(); ++cut) {
        Reader stream(std::vector<uint8_t>(record.begin(), record.begin() + cut));
        EXPECT_EQ(CreateVertexShader(Key(0), stream.Get()), nullptr) << cut;
        EXPECT_TRUE(stream->HasReadError()) << cut;
    }
}

TEST_F(ShaderObjectsTest, VertexShadersBindOnceAndFeedTheDeviceRegisters) {
    std::unique_ptr<CVertexShader> pShader = Make<CVertexShader>(Key(0));
    ASSERT_NE(pShader, nullptr);
    Target target;
    pShader->Bind(&target);
    pShader->Bind(&target);
    EXPECT_EQ(KitShaderGetState().m_pVertexShader, pShader->GetHandle());
    EXPECT_EQ(KitShaderGetState().m_ui32VertexShaderSets, 1u) << "set only when not current";

    pShader->PrepareFor(&target);
    EXPECT_EQ(KitShaderGetState().m_pParameterBlock, nullptr) << "a target that is not ready hands nothing";
    target.m_bReady = true;
    pShader->PrepareFor(&target);
    EXPECT_EQ(KitShaderGetState().m_pParameterBlock, &target.m_iPrepared);

    CShaderConstant* pSlot = CShaderConstant::Get(10);  // registers 21 and 22
    // The values 1 to 8 fill both registers, so element 7 lands in [22][3] as 8.
    for (int i = 0; i < 8; ++i) pSlot->m_pData[i] = 1.0f + i;
    pShader->SetConstant(pSlot);
    EXPECT_EQ(KitShaderGetState().m_afVertexF[21][0], 1.0f);
    EXPECT_EQ(KitShaderGetState().m_afVertexF[22][3], 8.0f);
    EXPECT_EQ(KitShaderGetState().m_afVertexF[23][0], 0.0f) << "only the slot's registers";

    // The last float of the vertex bank: register 232 of 233, component 3, which makes element 931
    // of 932. Seeing it arrive shows that the upload reaches the bank's end.
    CShaderConstant::GetVertexFloats()[4 * 232 + 3] = 9.0f;
    CShaderConstant::GetVertexBooleans()[2] = 1;
    pShader->UploadAll();
    EXPECT_EQ(KitShaderGetState().m_afVertexF[232][3], 9.0f);
    EXPECT_EQ(KitShaderGetState().m_ai32VertexB[2], 1);
    pShader.reset();
    EXPECT_EQ(KitShaderGetState().m_pVertexShader, nullptr) << "a destroyed shader is unbound";
}

// Binding a pixel shader also prepares the target, and does so here although the target is not
// ready. Uploads go to the pixel registers, which are separate from the vertex ones.
TEST_F(ShaderObjectsTest, PixelShadersPrepareTheObjectThenBindAndUseTheKitsSetter) {
    std::unique_ptr<CPixelShader> pShader = Make<CPixelShader>(Key(2));
    ASSERT_NE(pShader, nullptr);
    Target target;
    pShader->Bind(&target);
    EXPECT_EQ(target.m_iPrepared, 1) << "prepared once, before the shader is set";
    EXPECT_EQ(KitShaderGetState().m_pPixelShader, pShader->GetHandle());

    // This slot has the last of the 18 pixel registers, so its element 1 is float 4 * 17 + 1 = 69
    // of the bank.
    CShaderConstant* pSlot = CShaderConstant::Get(20);  // pixel register 17
    pSlot->m_pData[1] = 4.0f;
    pShader->SetConstant(pSlot);
    EXPECT_EQ(KitShaderGetState().m_afPixelF[17][1], 4.0f);
    CShaderConstant::GetPixelFloats()[0] = 2.0f;
    CShaderConstant::GetPixelBooleans()[0] = 1;
    pShader->UploadAll();
    EXPECT_EQ(KitShaderGetState().m_afPixelF[0][0], 2.0f);
    EXPECT_EQ(KitShaderGetState().m_ai32PixelB[0], 1);
}

}  // namespace
}  // namespace shaderobjectstest
