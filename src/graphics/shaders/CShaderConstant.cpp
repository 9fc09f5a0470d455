/*
 * Keeps the constant memory that all shaders share, counted by owners. The first CreateBanks
 * allocates the four banks and points each slot into its float bank; the last FreeBanks frees them
 * and clears the slot pointers.
 */
#include "graphics/shaders/CShaderConstant.h"

#include <cstring>

#include "core/memory/CKMemoryManager.h"

namespace {

// Each row is id, first register, register count and data. Rows must stay in id order because Get
// uses the id as index. Register runs follow one another within a bank: slot 11 ends at 23 + 210 =
// 233, slot 20 at 17 + 1 = 18, the bank sizes.
CShaderConstant g_aSlots[CShaderConstant::kSlotCount] = {
    {0, 0, 4, nullptr},   {1, 4, 1, nullptr},   {2, 5, 1, nullptr},   {3, 6, 1, nullptr},
    {4, 7, 4, nullptr},   {5, 11, 4, nullptr},  {6, 15, 2, nullptr},  {7, 17, 2, nullptr},
    {8, 19, 1, nullptr},  {9, 20, 1, nullptr},  {10, 21, 2, nullptr}, {11, 23, 210, nullptr},
    {12, 0, 4, nullptr},  {13, 4, 4, nullptr},  {14, 8, 4, nullptr},  {15, 12, 1, nullptr},
    {16, 13, 1, nullptr}, {17, 14, 1, nullptr}, {18, 15, 1, nullptr}, {19, 16, 1, nullptr},
    {20, 17, 1, nullptr},
};

struct Banks {
    float* m_pVertexFloats = nullptr;
    float* m_pPixelFloats = nullptr;
    int32_t* m_pVertexBooleans = nullptr;
    int32_t* m_pPixelBooleans = nullptr;
    uint32_t m_ui32Owners = 0;
} g_Banks;

template <class T>
T* AllocateZeroed(uint32_t a_ui32Count) {
    void* p = MemAlloc(size_t(a_ui32Count) * sizeof(T));
    if (p) std::memset(p, 0, size_t(a_ui32Count) * sizeof(T));
    return static_cast<T*>(p);
}

void FreeAll() {
    MemFree(g_Banks.m_pVertexFloats);
    MemFree(g_Banks.m_pPixelFloats);
    MemFree(g_Banks.m_pVertexBooleans);
    MemFree(g_Banks.m_pPixelBooleans);
    g_Banks = Banks{};
    for (CShaderConstant& slot : g_aSlots) slot.m_pData = nullptr;
}

}  // namespace

CShaderConstant* CShaderConstant::Get(uint32_t a_ui32Id) { return a_ui32Id < kSlotCount ? &g_aSlots[a_ui32Id] : nullptr; }

bool CShaderConstant::CreateBanks() {
    // Later owners allocate nothing and learn whether the first attempt succeeded.
    if (g_Banks.m_ui32Owners++ > 0) return g_Banks.m_pVertexFloats != nullptr;
    g_Banks.m_pVertexFloats = AllocateZeroed<float>(kVertexFloatRegisters * 4);
    g_Banks.m_pPixelFloats = AllocateZeroed<float>(kPixelFloatRegisters * 4);
    g_Banks.m_pVertexBooleans = AllocateZeroed<int32_t>(kVertexBooleans);
    g_Banks.m_pPixelBooleans = AllocateZeroed<int32_t>(kPixelBooleans);
    if (!g_Banks.m_pVertexFloats || !g_Banks.m_pPixelFloats || !g_Banks.m_pVertexBooleans ||
        !g_Banks.m_pPixelBooleans) {
        // FreeAll resets the owner count, so it is kept across the call. A caller that got false
        // still counts as an owner and owes a FreeBanks; no new attempt is made until the count is
        // back to 0.
        uint32_t ui32Owners = g_Banks.m_ui32Owners;
        FreeAll();
        g_Banks.m_ui32Owners = ui32Owners;
        return false;
    }
    for (CShaderConstant& slot : g_aSlots) {
        float* pBank = slot.m_ui32Id < kFirstPixelSlot ? g_Banks.m_pVertexFloats : g_Banks.m_pPixelFloats;
        // A register is four floats: slot 13 starts at register 4, so its data begins at float 16
        // of the pixel bank.
        slot.m_pData = pBank + 4 * slot.m_ui16FirstRegister;
    }
    return true;
}

void CShaderConstant::FreeBanks() {
    if (g_Banks.m_ui32Owners == 0 || --g_Banks.m_ui32Owners > 0) return;
    FreeAll();
}

float* CShaderConstant::GetVertexFloats() { return g_Banks.m_pVertexFloats; }
float* CShaderConstant::GetPixelFloats() { return g_Banks.m_pPixelFloats; }
int32_t* CShaderConstant::GetVertexBooleans() { return g_Banks.m_pVertexBooleans; }
int32_t* CShaderConstant::GetPixelBooleans() { return g_Banks.m_pPixelBooleans; }
