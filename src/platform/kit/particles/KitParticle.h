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
    PARTICLE_PROP_SIZE = 5,  // start and end sizes with their variations
    PARTICLE_PROP_TANK = 6,  // the tank's constant particle size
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

// Emitter flags: the reader sets the streamed one on every emitter it makes; an active
// emitter is stepped, an emitting one emits new particles.
constexpr uint32_t kParticleEmitterStreamed = 1u << 9;
constexpr uint32_t kParticleEmitterActive = 0x2;
constexpr uint32_t kParticleEmitterEmit = 0x8;

// This engine's reading of the standard emitter property (1). The stream fills every field
// but the next emission time and the spare words; the step reads the rest.
struct ParticleStandardEmitter {
    uint32_t m_ui32Seed;
    uint32_t m_ui32MaxCount;
    float m_fNextEmissionTime;  // seconds until the next emission
    uint32_t m_ui32Spare0;
    float m_afPosition[3];  // the box centre, in the atomic's space
    float m_afEmitterSize[3];
    float m_afForce[3];  // an acceleration of the live particles
    int32_t m_i32ParticlesPerEmissionVar;
    int32_t m_i32ParticlesPerEmission;
    uint32_t m_aui32Spare1[2];
    float m_afInitDirection[3];
    float m_afInitDirectionVar[3];
    float m_fInitSpeed;
    float m_fInitSpeedVar;
    float m_fParticleLife;
    float m_fParticleLifeVar;
    float m_fEmissionGap;
    uint32_t m_aui32Spare2[3];
    uint8_t m_aui8Colour[4];  // red, green, blue, alpha
    uint32_t m_ui32Version3;
    float m_afDefaultSize[2];  // width, height
};
static_assert(sizeof(ParticleStandardEmitter) == 140, "the standard emitter property's fields");

// The size property (5): sizes at birth and at death, each a width and a height.
struct ParticleSizeProperty {
    float m_afStart[2];
    float m_afStartVar[2];
    float m_afEnd[2];
    float m_afEndVar[2];
};

// The size table (0x1000005): sizes through a particle's life; times are fractions of it.
struct ParticleSizeEntry {
    float m_fTime;
    float m_fTimeVar;
    float m_afSize[2];
    float m_afSizeVar[2];
};
struct ParticleSizeTable {
    uint32_t m_ui32Count;
    ParticleSizeEntry m_aEntries[1];  // as many as the property holds
};

// The point list (0x1000006): particles leave from the listed points, one after the other.
constexpr uint32_t kParticleMaxPoints = 64;
struct ParticlePointList {
    uint32_t m_ui32Count;
    uint32_t m_ui32Index;  // the running index: the point the next particle leaves from
    uint32_t m_aui32Flags[3];
    float m_aafPositions[kParticleMaxPoints][3];
    float m_aafDirections[kParticleMaxPoints][3];  // zero: the emitter's own direction
};
constexpr uint32_t kParticlePointListSize = sizeof(ParticlePointList);
static_assert(kParticlePointListSize == 20 + 2 * 64 * 12, "the point list's fields");

// The particle-tank property (6): the constant size of the emitter's tank.
struct ParticleTankProperty {
    uint32_t m_ui32Changed;  // set when the size below is new to the tank
    float m_afConstantSize[2];
};

// One live particle of an emitter.
struct ParticleState {
    float m_afPosition[3];
    float m_afVelocity[3];
    float m_fAge;
    float m_fLife;
    float m_afStartSize[2];
    float m_afEndSize[2];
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
    KitParticleTank* m_pTank = nullptr;  // made with the particles' states; owned
    ParticleState* m_pParticles = nullptr;  // the tank's maximum count of them; owned
    uint32_t m_ui32LiveCount = 0;
    uint32_t m_ui32Emitted = 0;  // particles born since it was made (the probes count them)
    uint32_t m_ui32Random = 0;  // the emitter's own generator, seeded from its property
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

// Views of the emitter's properties: null when the class lacks the property or declares
// it smaller than the fields.
ParticleStandardEmitter* ParticleEmitterStandard(ParticleEmitter* a_pEmitter);
ParticleSizeProperty* ParticleEmitterSizes(ParticleEmitter* a_pEmitter);
ParticleTankProperty* ParticleEmitterTankProperty(ParticleEmitter* a_pEmitter);
ParticlePointList* ParticleEmitterPointList(ParticleEmitter* a_pEmitter);
// The size table and the number of entries it holds room for (its count is clamped to it).
ParticleSizeTable* ParticleEmitterSizeTable(ParticleEmitter* a_pEmitter, uint32_t* a_pui32Room);

// Makes the tank (positions, colours and sizes at the maximum count, capped) and the
// particles' states when missing; false without a standard property, a maximum or memory.
bool ParticleEmitterPrepare(ParticleEmitter* a_pEmitter);
// One step of a standard emitter by a_fDelta seconds, while it is active: ages and moves
// the live particles (the force accelerating them), drops those past their life, emits a
// batch each emission gap while the emit flag is set (at the listed points when there are
// any), and writes the tank. False when the emitter cannot be stepped.
bool ParticleEmitterStep(ParticleEmitter* a_pEmitter, float a_fDelta);
uint32_t ParticleEmitterLiveCount(const ParticleEmitter* a_pEmitter);
// The emitter's own generator: 0..32767, the same sequence for the same seed.
uint32_t ParticleEmitterRandom(ParticleEmitter* a_pEmitter);
// Writes the tank property's constant size and, when the tank exists, the tank's constant
// size; false without the property.
bool ParticleEmitterSetTankSize(ParticleEmitter* a_pEmitter, float a_fWidth, float a_fHeight);
// Steps every emitter of an atomic, then makes the atomic's local bounding sphere hold
// every live particle (a zero sphere without any).
void ParticleAtomicStep(KitAtomic* a_pAtomic, float a_fDelta);
ParticleEmitter* ParticleAtomicFirstEmitter(const KitAtomic* a_pAtomic);

void ParticleRingAdd(ParticleEmitterRing* a_pRing, ParticleEmitter* a_pEmitter);
// Moves every emitter of a_pFrom to the end of a_pTo.
void ParticleRingMove(ParticleEmitterRing* a_pTo, ParticleEmitterRing* a_pFrom);
void ParticleRingClear(ParticleEmitterRing* a_pRing);
// For the atomic's plugin slot.
void ParticleRingDestroy(void* a_pRing);
