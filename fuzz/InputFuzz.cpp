// Reads arbitrary bytes as the input manager's records. An even first byte makes the rest
// the control mapping data of a game file (with its glyph table); an odd one a player's
// user configuration over a fixed mapping. Nothing may crash or leak; a refused mapping
// record leaves the manager's earlier data in place and working; a user configuration,
// damaged or not, saves back to six bytes per binding and loads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/memory/CKMemoryManager.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"

using namespace testdata;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

std::vector<uint8_t> g_FixedMapping;
inputtest::FakeFactory* g_pFactory = nullptr;

std::vector<uint8_t> SaveUser(CKInput& a_rInput) {
    inputtest::BytesStream stream({}, CKStream::ACCESS_WRITE);
    a_rInput.Save(stream.Get(), 6);
    return stream.Written();
}

void LoadUser(CKInput& a_rInput, const std::vector<uint8_t>& a_Bytes) {
    inputtest::BytesStream stream(a_Bytes);
    a_rInput.Load(stream.Get(), 6);
}

// A frame and every group switched off and on again, over whatever the manager holds.
void Exercise(CKInput& a_rInput) {
    inputtest::SetTimer timer;
    for (int i = 0; i < 3; ++i) {
        timer.At(0.1f * static_cast<float>(i));
        a_rInput.BeginFrame(&timer);
    }
    for (uint32_t g = 0; g < a_rInput.GetActionGroupCount(); ++g) {
        a_rInput.SetActionGroupEnabled(g, false);
        a_rInput.SetActionGroupEnabled(g, true);
    }
    a_rInput.SetControlScheme(3);
    a_rInput.BeginFrame(&timer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    g_FixedMapping = InputMappingBytes(SampleInputMapping());
    g_pFactory = new inputtest::FakeFactory();
    CKInput::SetDeviceFactory(g_pFactory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > kMaxInput) return 0;
    const std::vector<uint8_t> bytes(a_pData + 1, a_pData + a_Size);
    CKInput input;
    input.Init(nullptr);
    {
        inputtest::BytesStream fixed(g_FixedMapping);
        if (input.Load(fixed.Get(), 1) != 1 || input.GetBindingCount() != 4) std::abort();
    }
    if ((a_pData[0] & 1) == 0) {
        inputtest::BytesStream stream(bytes);
        const int iResult = input.LoadMappingData(stream.Get());
        if (iResult == 1) {
            input.LoadGlyphAnimations(stream.Get(), 1);
        } else if (input.GetBindingCount() != 4 || !input.GetActionMap(1, 1) ||
                   input.GetActionMap(0, 0)->GetCommandCount() != 3) {
            std::abort();  // a refused record changed the manager
        }
        Exercise(input);
        if (SaveUser(input).size() != 6u * input.GetBindingCount()) std::abort();
    } else {
        LoadUser(input, bytes);
        const std::vector<uint8_t> saved = SaveUser(input);
        if (saved.size() != 6u * input.GetBindingCount()) std::abort();
        LoadUser(input, saved);
        if (SaveUser(input) != saved) std::abort();
        Exercise(input);
    }
    input.PreUnload();
    input.Shutdown();
    // The devices were the manager's; forget the fakes' pointers to them.
    g_pFactory->m_Pads.clear();
    g_pFactory->m_Mice.clear();
    g_pFactory->m_Keyboards.clear();
    g_pFactory->m_Log.calls.clear();
    return 0;
}
