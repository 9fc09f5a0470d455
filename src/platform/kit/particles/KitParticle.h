#pragma once
// Particle emitters of the kit's particle plugins. An emitter is a block of property data
// laid out by its class's property table (which properties, their sizes and offsets);
// tables and classes are shared by reference through global lists, so that emitters read
// with identical embedded tables share one table.
#include <cstdint>

struct KitAtomic;
struct KitParticleTank;
struct KitTexture;

constexpr uint32_t kParticlePluginId = 0x130;

enum EParticleProperty : uint32_t {
    PARTICLE_PROP_EMITTER = 1,
    PARTICLE_PROP_COLOURS = 2,
    PARTICLE_PROP_SIZES = 3,
    PARTICLE_PROP_FORCES = 4,
    PARTICLE_PROP_TEXCOORDS = 5,
    PARTICLE_PROP_PATTERN = 6,
    PARTICLE_PROP_MATRIX = 8,
    PARTICLE_PROP_ADV_EMITTER = 0x1000001,
    PARTICLE_PROP_ADV_COLOURS = 0x1000002,
    PARTICLE_PROP_ADV_TEXCOORDS = 0x1000003,
    PARTICLE_PROP_ADV_TEXCOORDS_STEP = 0x1000004,
    PARTICLE_PROP_ADV_SIZES = 0x1000005,
    PARTICLE_PROP_ADV_POINTS = 0x1000006,
    PARTICLE_PROP_ADV_SPIN = 0x1000007,
    PARTICLE_PROP_ADV_MULTI = 0x1000008,
};

enum EParticleClassKind : uint32_t { PARTICLE_CLASS_EMITTER = 0, PARTICLE_CLASS_PARTICLE = 1 };

// Emitter flag the reader sets on every emitter it makes.
constexpr uint32_t kParticleEmitterStreamed = 1u << 9;
// Emitter flag: the next step fills the tank to its maximum count.
constexpr uint32_t kParticleEmitterEmitOnce = 1u << 3;

// This engine's reading of the standard emitter property: offsets of the fields its step
// uses inside property 1.
enum EParticleEmitterField : uint32_t {
    PARTICLE_EMITTER_SEED = 0,       // u32
    PARTICLE_EMITTER_MAX_COUNT = 4,  // u32
    PARTICLE_EMITTER_POSITION = 16,  // 3 floats: the box centre
    PARTICLE_EMITTER_SIZE = 28,      // 3 floats: the box size
    PARTICLE_EMITTER_BATCH = 56,     // u32: particles a step emits
    PARTICLE_EMITTER_COLOUR = 124,   // red, green, blue, alpha
    PARTICLE_EMITTER_PARTICLE_SIZE = 132,  // width, height
};

struct ParticlePropertyTable {
    uint32_t m_ui32Id = 0;
    uint32_t m_ui32Count = 0;
    uint32_t* m_pIds = nullptr;
    uint32_t* m_pSizes = nullptr;
    uint32_t* m_pStrides = nullptr;  // sizes rounded up to 4
    uint32_t* m_pOffsets = nullptr;  // count + 1 entries; the last is the total
    int32_t m_i32RefCount = 1;
    ParticlePropertyTable* m_pNext = nullptr;
};

struct ParticleClass {
    uint32_t m_ui32Id = 0;
    uint32_t m_ui32Kind = PARTICLE_CLASS_EMITTER;
    ParticlePropertyTable* m_pTable = nullptr;  // a reference
    uint32_t m_ui32DataSize = 0;                // the table's total
    int32_t m_i32RefCount = 1;
    ParticleClass* m_pNext = nullptr;
};

struct ParticleEmitter {
    ParticleEmitter* m_pNext = this;  // the atomic's ring
    ParticleEmitter* m_pPrev = this;
    uint32_t m_ui32Flags = 0;
    void* m_pAtomic = nullptr;
    ParticleClass* m_pEmitterClass = nullptr;   // a reference
    ParticleClass* m_pParticleClass = nullptr;  // a reference
    uint32_t m_ui32Word = 0;
    // Property data at the emitter class's table offsets. The emitter property's texture
    // is kept here rather than inside the data, where a pointer does not fit its slot.
    uint8_t* m_pData = nullptr;
    uint32_t m_ui32DataSize = 0;
    KitTexture* m_pTexture = nullptr;
    KitParticleTank* m_pTank = nullptr;  // made by the first step; owned
};

// The emitters an atomic carries (its plugin slot's data).
struct ParticleEmitterRing {
    ParticleEmitter* m_pFirst = nullptr;
    uint32_t m_ui32Count = 0;
};

// Tables: strides and offsets are built from the sizes. A new table enters the global list
// with one reference.
ParticlePropertyTable* ParticleTableCreate(uint32_t a_ui32Id, uint32_t a_ui32Count, const uint32_t* a_pIds,
                                           const uint32_t* a_pSizes);
// A listed table with the same count, identifiers and sizes (no reference added).
ParticlePropertyTable* ParticleTableFindEqual(uint32_t a_ui32Count, const uint32_t* a_pIds, const uint32_t* a_pSizes);
ParticlePropertyTable* ParticleTableFindById(uint32_t a_ui32Id);
void ParticleTableAddRef(ParticlePropertyTable* a_pTable);
void ParticleTableRelease(ParticlePropertyTable* a_pTable);
uint32_t ParticleTableCount();
// The property's offset in the data, or -1 when the table lacks it.
int32_t ParticlePropertyOffset(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id);
// The property's declared size, 0 when the table lacks it.
uint32_t ParticlePropertySize(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id);

// Classes of one kind, by identifier; a_pTable null finds any table's.
ParticleClass* ParticleClassFind(uint32_t a_ui32Kind, uint32_t a_ui32Id, const ParticlePropertyTable* a_pTable);
// Takes a reference on the table; the class starts with one.
ParticleClass* ParticleClassCreate(uint32_t a_ui32Kind, uint32_t a_ui32Id, ParticlePropertyTable* a_pTable);
void ParticleClassAddRef(ParticleClass* a_pClass);
void ParticleClassRelease(ParticleClass* a_pClass);
uint32_t ParticleClassCount(uint32_t a_ui32Kind);

// Takes over one reference on each class; the data (the emitter class's size) is zeroed.
ParticleEmitter* ParticleEmitterCreate(ParticleClass* a_pEmitterClass, ParticleClass* a_pParticleClass);
// Releases the classes and the texture; the emitter must be out of any ring.
void ParticleEmitterDestroy(ParticleEmitter* a_pEmitter);
uint8_t* ParticleEmitterProperty(ParticleEmitter* a_pEmitter, uint32_t a_ui32Id);

// One step of the standard emitter: makes its tank (positions, colours and sizes at the
// emitter's maximum count, capped) when it has none, then emits its batch, or up to the
// maximum with the emit-once flag, inside its box. False when there is no tank to fill.
bool ParticleEmitterStep(ParticleEmitter* a_pEmitter);

void ParticleRingAdd(ParticleEmitterRing* a_pRing, ParticleEmitter* a_pEmitter);
// Moves every emitter of a_pFrom to the end of a_pTo.
void ParticleRingMove(ParticleEmitterRing* a_pTo, ParticleEmitterRing* a_pFrom);
void ParticleRingClear(ParticleEmitterRing* a_pRing);
// For the atomic's plugin slot.
void ParticleRingDestroy(void* a_pRing);
