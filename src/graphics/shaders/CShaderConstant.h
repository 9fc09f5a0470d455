#pragma once
// The constant layout every shader shares: 21 slots, each a run of four-float registers
// in the vertex float bank (slots 0 to 11) or the pixel float bank (12 to 20). The four
// banks belong to the shader manager; while they exist each slot points at its registers.
#include <cstdint>

struct CShaderConstant {
    static constexpr uint32_t kSlotCount = 21;
    static constexpr uint32_t kFirstPixelSlot = 12;  // the first slot in the pixel float bank
    // Float registers of four floats, booleans of 32 bits.
    enum EBankSize : uint32_t {
        kVertexFloatRegisters = 233,
        kPixelFloatRegisters = 18,
        kVertexBooleans = 3,
        kPixelBooleans = 1,
    };

    uint32_t m_ui32Id;
    uint16_t m_ui16FirstRegister;
    uint16_t m_ui16RegisterCount;
    float* m_pData;  // null while there are no banks

    // The slot of an id below kSlotCount, else null.
    static CShaderConstant* Get(uint32_t a_ui32Id);

    // Makes the banks (zeroed) and points the slots at them. Every owner calls it once and
    // FreeBanks once; the banks go with the last owner. False when the heap cannot give them.
    static bool CreateBanks();
    static void FreeBanks();
    static float* GetVertexFloats();
    static float* GetPixelFloats();
    static int32_t* GetVertexBooleans();
    static int32_t* GetPixelBooleans();
};
