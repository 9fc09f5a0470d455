#pragma once
// Particle tanks: per-particle arrays and constant values that a particle atomic draws as
// camera-facing quads. The arrays are made once at the tank's maximum count. Drawing
// builds the quads on the CPU into the tank's own dynamic vertex buffer, one draw per
// tank, without allocating per particle.
#include <cstdint>

struct KitAtomic;
struct KitGeometry;
struct KitMaterial;
struct KitMatrix;
struct KitParticleTank;

// Data kinds, also the lock kinds: bits 0-8 one array of the maximum count, bits 9-15
// one constant value for every particle.
enum EKitParticleData : uint32_t {
    KIT_PRT_POSITION = 0x1,         // 3 floats
    KIT_PRT_COLOUR = 0x2,           // red, green, blue, alpha
    KIT_PRT_SIZE = 0x4,             // width, height
    KIT_PRT_MATRIX = 0x8,           // 16 floats
    KIT_PRT_NORMAL = 0x10,          // 3 floats
    KIT_PRT_ROTATION = 0x20,        // radians
    KIT_PRT_VERTEX_COLOURS = 0x40,  // four colours, one per corner
    KIT_PRT_UV2 = 0x80,             // u0, v0, u1, v1
    KIT_PRT_UV4 = 0x100,            // (u, v) per corner
    KIT_PRT_CONST_SIZE = 0x200,
    KIT_PRT_CONST_COLOUR = 0x400,
    KIT_PRT_CONST_MATRIX = 0x800,
    KIT_PRT_CONST_ROTATION = 0x1000,
    KIT_PRT_CONST_VERTEX_COLOURS = 0x2000,
    KIT_PRT_CONST_UV2 = 0x4000,
    KIT_PRT_CONST_UV4 = 0x8000,
    KIT_PRT_ARRAYS = 0x1FF,
    KIT_PRT_CONSTANTS = 0xFE00,
    KIT_PRT_ALL = 0xFFFF,
};
constexpr uint32_t kKitParticleKinds = 16;
// Bytes of one item of a data kind (by bit number 0-15); 0 past them.
uint32_t KitParticleDataSize(uint32_t a_ui32Bit);
// Quads use 16-bit indices: four vertices a particle.
constexpr uint32_t kKitParticleTankMaxCount = 16384;
// The atomic's plugin slot that holds its tank.
constexpr uint32_t kKitParticleTankPluginId = 0x131;

// Kit flags of a tank.
enum EKitParticleTankFlags : uint32_t {
    KIT_PRT_TANK_STREAMED = 0x800000,
    KIT_PRT_TANK_BLEND_SET = 0x10000000,
};

// Fills the packed colour (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7) of the
// four corners of each particle: a_pOut advances a_ui32Stride bytes a vertex.
using KitParticleColourFn = void (*)(uint8_t* a_pOut, uint32_t a_ui32Stride, uint32_t a_ui32Count,
                                     KitParticleTank* a_pTank);

struct KitParticleTank {
    uint32_t m_ui32DataFlags = 0;
    uint32_t m_ui32MaxCount = 0;
    uint32_t m_ui32Count = 0;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32Locked = 0;
    uint8_t* m_apArrays[9] = {};
    // Constants.
    float m_afSize[2] = {1.0f, 1.0f};
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};
    float m_afMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_fRotation = 0.0f;
    uint8_t m_aaui8VertexColours[4][4] = {};
    float m_afTexCoords[8] = {0, 0, 1, 1, 0, 1, 1, 0};
    // Holds the tank's material (texture and the tank's own colour).
    KitGeometry* m_pGeometry = nullptr;
    bool m_bVertexAlpha = false;
    int32_t m_i32SrcBlend = 2;  // kit blend functions
    int32_t m_i32DstBlend = 1;
    KitParticleColourFn m_pfnColours = nullptr;
    // Drawing: CPU quads and the device buffers of one start.
    uint8_t* m_pQuads = nullptr;
    uint32_t m_ui32Generation = 0;
    uint32_t m_ui32Vertices = 0;  // device buffer handles
    uint32_t m_ui32Indices = 0;
};

// Null on a count past kKitParticleTankMaxCount, flags past KIT_PRT_ALL or no memory. The
// arrays of the data flags are made and cleared.
KitParticleTank* KitParticleTankCreate(uint32_t a_ui32DataFlags, uint32_t a_ui32MaxCount);
void KitParticleTankDestroy(KitParticleTank* a_pTank);
KitMaterial* KitParticleTankGetMaterial(const KitParticleTank* a_pTank);
// The array of one kind (a single bit 0-8), or null when the tank has none or it is locked.
uint8_t* KitParticleTankLock(KitParticleTank* a_pTank, uint32_t a_ui32Kind);
void KitParticleTankUnlock(KitParticleTank* a_pTank);
// Writes the constant of one kind (a single bit 9-15) and turns it on; false otherwise.
// KIT_PRT_CONST_UV2 fills the first four coordinates, KIT_PRT_CONST_UV4 all eight.
bool KitParticleTankSetConstant(KitParticleTank* a_pTank, uint32_t a_ui32Kind, const void* a_pValue);
void KitParticleTankSetBlend(KitParticleTank* a_pTank, int32_t a_i32Src, int32_t a_i32Dst, bool a_bVertexAlpha);
// Null restores the tank's own routine.
void KitParticleTankSetColourRoutine(KitParticleTank* a_pTank, KitParticleColourFn a_pfnColours);
// The tank's own routine: the particle's colour (its array, else the constant colour, else
// white) times the tank's colour, channel by channel.
void KitParticleTankDefaultColours(uint8_t* a_pOut, uint32_t a_ui32Stride, uint32_t a_ui32Count,
                                   KitParticleTank* a_pTank);
// The particle's colour bytes: from the array or the constant (then a_pui32Stride is 0);
// white when neither.
const uint8_t* KitParticleTankColours(KitParticleTank* a_pTank, uint32_t* a_pui32Stride);

// A particle-tank atomic: the tank in its plugin slot, its geometry the tank's, drawn by
// KitParticleTankAtomicRender.
KitAtomic* KitParticleTankAtomicCreate(uint32_t a_ui32DataFlags, uint32_t a_ui32MaxCount);
KitParticleTank* KitAtomicGetParticleTank(const KitAtomic* a_pAtomic);
KitAtomic* KitParticleTankAtomicRender(KitAtomic* a_pAtomic);
// A particle-system atomic (emitters in its particle plugin slot): each emitter's tank.
KitAtomic* KitParticleSystemAtomicRender(KitAtomic* a_pAtomic);
// Draws a tank under the current camera; a_pWorld null for the world's own space.
bool KitParticleTankRender(KitParticleTank* a_pTank, const KitMatrix* a_pWorld);

// The quads face the camera along its right and up rows; these stand in for them (in the
// space of the tank) until cleared with nulls.
void KitParticleSetFacing(const float* a_pfRight, const float* a_pfUp);
// The world matrix tanks draw under instead of their atomic's frame, until cleared.
void KitParticleSetWorldOverride(const KitMatrix* a_pWorld);
