/*
 * Simulates particle emitters whose settings live in blocks of bytes described by property tables.
 * Tables and classes sit in global lists with reference counts: a class holds its table, an
 * emitter holds two classes, and the last release frees each in turn. An emitter's typed views
 * look a property up by identifier and give null when it is absent or too small. A step prepares
 * the buffers on first use, ages and moves the live particles, emits new ones and writes the
 * result to the tank. Emitters hang in a ring on an atomic, whose step also refits the bounding
 * sphere.
 */
#include "platform/kit/particles/KitParticle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// Head of the list of every table, newest first. Neither this list nor the class lists are locked
// here.
ParticlePropertyTable* g_pTables = nullptr;
// One list per class kind, indexed by the kind, which is why callers' kinds are range-checked
// before use.
ParticleClass* g_apClasses[2] = {nullptr, nullptr};

// Also takes a half-built table, as deleting a null array does nothing. A listed table must be
// unlinked before this.
void FreeTable(ParticlePropertyTable* a_pTable) {
    delete[] a_pTable->m_pIds;
    delete[] a_pTable->m_pSizes;
    delete[] a_pTable->m_pStrides;
    delete[] a_pTable->m_pOffsets;
    delete a_pTable;
}

template <typename T>
void Unlink(T** a_ppList, T* a_pItem) {
    // Walks the links themselves instead of the items, so removing the head needs no special case.
    // An item that is not in the list changes nothing.
    for (T** pp = a_ppList; *pp; pp = &(*pp)->m_pNext)
        if (*pp == a_pItem) {
            *pp = a_pItem->m_pNext;
            return;
        }
}

}  // namespace

ParticlePropertyTable* ParticleTableCreate(uint32_t a_ui32Id, uint32_t a_ui32Count, const uint32_t* a_pIds,
                                           const uint32_t* a_pSizes) {
    ParticlePropertyTable* pTable = new (std::nothrow) ParticlePropertyTable();
    if (!pTable) return nullptr;
    pTable->m_ui32Id = a_ui32Id;
    pTable->m_ui32Count = a_ui32Count;
    // Each array has one element more than there are properties. In the offsets, that last element
    // holds the total size of the data.
    pTable->m_pIds = new (std::nothrow) uint32_t[a_ui32Count + 1]();
    pTable->m_pSizes = new (std::nothrow) uint32_t[a_ui32Count + 1]();
    pTable->m_pStrides = new (std::nothrow) uint32_t[a_ui32Count + 1]();
    pTable->m_pOffsets = new (std::nothrow) uint32_t[a_ui32Count + 1]();
    if (!pTable->m_pIds || !pTable->m_pSizes || !pTable->m_pStrides || !pTable->m_pOffsets) {
        FreeTable(pTable);
        return nullptr;
    }
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        pTable->m_pIds[i] = a_pIds[i];
        pTable->m_pSizes[i] = a_pSizes[i];
        // Strides are rounded up to 4 bytes so that every property starts aligned. Sizes 6 and 12
        // get strides 8 and 12, offsets 0 and 8, and a total of 20.
        pTable->m_pStrides[i] = (a_pSizes[i] + 3) & ~3u;
        pTable->m_pOffsets[i + 1] = pTable->m_pOffsets[i] + pTable->m_pStrides[i];
    }
    // Listed only once complete, so the find functions never meet a partly filled table.
    pTable->m_pNext = g_pTables;
    g_pTables = pTable;
    return pTable;
}

// Compares properties only, not the table's own identifier. Order counts: the same properties
// listed in another order make a different table. With a count of 0 the arrays are not read, so
// they may be null.
ParticlePropertyTable* ParticleTableFindEqual(uint32_t a_ui32Count, const uint32_t* a_pIds, const uint32_t* a_pSizes) {
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext)
        if (pTable->m_ui32Count == a_ui32Count &&
            (a_ui32Count == 0 || (std::memcmp(pTable->m_pIds, a_pIds, a_ui32Count * 4) == 0 &&
                                  std::memcmp(pTable->m_pSizes, a_pSizes, a_ui32Count * 4) == 0)))
            return pTable;
    return nullptr;
}

ParticlePropertyTable* ParticleTableFindById(uint32_t a_ui32Id) {
    // When two tables share an identifier, the one created last is found.
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext)
        if (pTable->m_ui32Id == a_ui32Id) return pTable;
    return nullptr;
}

void ParticleTableAddRef(ParticlePropertyTable* a_pTable) {
    if (a_pTable) ++a_pTable->m_i32RefCount;
}

void ParticleTableRelease(ParticlePropertyTable* a_pTable) {
    // The table goes away once the count reaches 0 or less, after which no class may still point
    // to it.
    if (!a_pTable || --a_pTable->m_i32RefCount > 0) return;
    Unlink(&g_pTables, a_pTable);
    FreeTable(a_pTable);
}

uint32_t ParticleTableCount() {
    uint32_t ui32Count = 0;
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext) ++ui32Count;
    return ui32Count;
}

// Answers -1 for an absent property because 0 is the valid offset of the first one.
int32_t ParticlePropertyOffset(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id) {
    if (!a_pTable) return -1;
    for (uint32_t i = 0; i < a_pTable->m_ui32Count; ++i)
        if (a_pTable->m_pIds[i] == a_ui32Id) return static_cast<int32_t>(a_pTable->m_pOffsets[i]);
    return -1;
}

// Gives the size as declared, without the padding. An absent property and one of size 0 both
// answer 0, so this alone does not prove that a property exists.
uint32_t ParticlePropertySize(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id) {
    if (!a_pTable) return 0;
    for (uint32_t i = 0; i < a_pTable->m_ui32Count; ++i)
        if (a_pTable->m_pIds[i] == a_ui32Id) return a_pTable->m_pSizes[i];
    return 0;
}

ParticleClass* ParticleClassFind(uint32_t a_ui32Kind, uint32_t a_ui32Id, const ParticlePropertyTable* a_pTable) {
    if (a_ui32Kind > PARTICLE_CLASS_PARTICLE) return nullptr;
    // A null table matches any class with the identifier; otherwise the class must use that very
    // table, not merely an equal one.
    for (ParticleClass* pClass = g_apClasses[a_ui32Kind]; pClass; pClass = pClass->m_pNext)
        if (pClass->m_ui32Id == a_ui32Id && (!a_pTable || pClass->m_pTable == a_pTable)) return pClass;
    return nullptr;
}

ParticleClass* ParticleClassCreate(uint32_t a_ui32Kind, uint32_t a_ui32Id, ParticlePropertyTable* a_pTable) {
    if (a_ui32Kind > PARTICLE_CLASS_PARTICLE || !a_pTable) return nullptr;
    ParticleClass* pClass = new (std::nothrow) ParticleClass();
    if (!pClass) return nullptr;
    pClass->m_ui32Id = a_ui32Id;
    pClass->m_ui32Kind = a_ui32Kind;
    pClass->m_pTable = a_pTable;
    // The element after the last property's offset is the total, so this is the byte size of one
    // data block.
    pClass->m_ui32DataSize = a_pTable->m_pOffsets[a_pTable->m_ui32Count];
    // The class keeps its own reference to the table, given back in ParticleClassRelease.
    ParticleTableAddRef(a_pTable);
    pClass->m_pNext = g_apClasses[a_ui32Kind];
    g_apClasses[a_ui32Kind] = pClass;
    return pClass;
}

void ParticleClassAddRef(ParticleClass* a_pClass) {
    if (a_pClass) ++a_pClass->m_i32RefCount;
}

void ParticleClassRelease(ParticleClass* a_pClass) {
    if (!a_pClass || --a_pClass->m_i32RefCount > 0) return;
    // The kind picks the list to unlink from, so it must not change after creation. The table is
    // released before the class is deleted, while its pointer can still be read.
    Unlink(&g_apClasses[a_pClass->m_ui32Kind], a_pClass);
    ParticleTableRelease(a_pClass->m_pTable);
    delete a_pClass;
}

uint32_t ParticleClassCount(uint32_t a_ui32Kind) {
    uint32_t ui32Count = 0;
    if (a_ui32Kind > PARTICLE_CLASS_PARTICLE) return 0;
    for (ParticleClass* pClass = g_apClasses[a_ui32Kind]; pClass; pClass = pClass->m_pNext) ++ui32Count;
    return ui32Count;
}

// Takes over one reference to each class from the caller: none is added here, yet
// ParticleEmitterDestroy releases both. When this answers null, the references remain the
// caller's.
ParticleEmitter* ParticleEmitterCreate(ParticleClass* a_pEmitterClass, ParticleClass* a_pParticleClass) {
    ParticleEmitter* pEmitter = new (std::nothrow) ParticleEmitter();
    if (!pEmitter) return nullptr;
    uint32_t ui32Size = a_pEmitterClass->m_ui32DataSize;
    if (ui32Size) {
        // The block starts zeroed, so unset properties read as 0. A class without data leaves the
        // pointer null.
        pEmitter->m_pData = new (std::nothrow) uint8_t[ui32Size]();
        if (!pEmitter->m_pData) {
            delete pEmitter;
            return nullptr;
        }
    }
    pEmitter->m_ui32DataSize = ui32Size;
    pEmitter->m_pEmitterClass = a_pEmitterClass;
    pEmitter->m_pParticleClass = a_pParticleClass;
    return pEmitter;
}

// Does not take the emitter out of a ring; whoever destroys it must make sure no neighbour still
// links to it.
void ParticleEmitterDestroy(ParticleEmitter* a_pEmitter) {
    if (!a_pEmitter) return;
    ParticleClassRelease(a_pEmitter->m_pEmitterClass);
    ParticleClassRelease(a_pEmitter->m_pParticleClass);
    if (a_pEmitter->m_pTexture) KitTextureDestroy(a_pEmitter->m_pTexture);
    KitParticleTankDestroy(a_pEmitter->m_pTank);
    delete[] a_pEmitter->m_pParticles;
    delete[] a_pEmitter->m_pData;
    delete a_pEmitter;
}

uint8_t* ParticleEmitterProperty(ParticleEmitter* a_pEmitter, uint32_t a_ui32Id) {
    // Reads the emitter class unchecked and compares no sizes. PropertyView does both before
    // coming here.
    int32_t i32Offset = ParticlePropertyOffset(a_pEmitter->m_pEmitterClass->m_pTable, a_ui32Id);
    return i32Offset < 0 ? nullptr : a_pEmitter->m_pData + i32Offset;
}

namespace {

template <typename T>
T* PropertyView(ParticleEmitter* a_pEmitter, uint32_t a_ui32Id, uint32_t a_ui32Size) {
    if (!a_pEmitter || !a_pEmitter->m_pEmitterClass) return nullptr;
    // A property shorter than what the caller will read counts as absent, which keeps every access
    // through the view inside the emitter's data.
    if (ParticlePropertySize(a_pEmitter->m_pEmitterClass->m_pTable, a_ui32Id) < a_ui32Size) return nullptr;
    return reinterpret_cast<T*>(ParticleEmitterProperty(a_pEmitter, a_ui32Id));
}

// A value in [-1, 1] from the emitter's generator.
float ParticleSigned(ParticleEmitter* a_pEmitter) { return 1.0f - 2.0f * float(ParticleEmitterRandom(a_pEmitter)) / 32767.0f; }

// Emissions one step may make: a tiny gap against a long step must not spin.
constexpr uint32_t kParticleMaxEmissionsPerStep = 256;

// The caller must make sure that a slot is free. The order of the random draws matters: a seed
// gives the same particles again only while the draws stay in this order.
void ParticleEmitOne(ParticleEmitter* a_pEmitter, const ParticleStandardEmitter* a_pStd, const ParticleSizeProperty* a_pSizes,
                     ParticlePointList* a_pPoints, float a_fAge) {
    // The slot may still hold a dead particle, so position, velocity, life, age and sizes are all
    // written anew below.
    ParticleState& p = a_pEmitter->m_pParticles[a_pEmitter->m_ui32LiveCount++];
    ++a_pEmitter->m_ui32Emitted;
    float afOrigin[3] = {a_pStd->m_afPosition[0], a_pStd->m_afPosition[1], a_pStd->m_afPosition[2]};
    float afDirection[3] = {a_pStd->m_afInitDirection[0], a_pStd->m_afInitDirection[1], a_pStd->m_afInitDirection[2]};
    if (a_pPoints) {
        // Points are used in turn. With 3 points, index 2 is used and the next is 0. The first
        // modulo brings a stored index past the count back into range; the count must not be 0.
        const uint32_t ui32Point = a_pPoints->m_ui32Index % a_pPoints->m_ui32Count;
        a_pPoints->m_ui32Index = (ui32Point + 1) % a_pPoints->m_ui32Count;
        const float* pfDirection = a_pPoints->m_aafDirections[ui32Point];
        std::memcpy(afOrigin, a_pPoints->m_aafPositions[ui32Point], 12);
        // A point with a zero direction keeps the emitter's own.
        if (pfDirection[0] != 0.0f || pfDirection[1] != 0.0f || pfDirection[2] != 0.0f) std::memcpy(afDirection, pfDirection, 12);
    }
    float fLengthSq = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // The emitter size is a full width, so half of it goes each way: a size of 4 spreads
        // particles from -2 to +2 around the origin.
        p.m_afPosition[a] = afOrigin[a] + a_pStd->m_afEmitterSize[a] * 0.5f * ParticleSigned(a_pEmitter);
        afDirection[a] += a_pStd->m_afInitDirectionVar[a] * ParticleSigned(a_pEmitter);
        fLengthSq += afDirection[a] * afDirection[a];
    }
    const float fSpeed = a_pStd->m_fInitSpeed + a_pStd->m_fInitSpeedVar * ParticleSigned(a_pEmitter);
    // Makes the direction's length equal to the speed: (0, 3, 4) at speed 10 has length 5, so the
    // scale is 2 and the velocity (0, 6, 8). A zero direction gives a particle at rest instead of
    // a division by zero.
    const float fScale = fLengthSq > 0.0f ? fSpeed / std::sqrt(fLengthSq) : 0.0f;
    for (int a = 0; a < 3; ++a) p.m_afVelocity[a] = afDirection[a] * fScale;
    p.m_fLife = a_pStd->m_fParticleLife + a_pStd->m_fParticleLifeVar * ParticleSigned(a_pEmitter);
    p.m_fAge = a_fAge;
    for (int a = 0; a < 2; ++a) {
        if (a_pSizes) {
            p.m_afStartSize[a] = a_pSizes->m_afStart[a] + a_pSizes->m_afStartVar[a] * ParticleSigned(a_pEmitter);
            p.m_afEndSize[a] = a_pSizes->m_afEnd[a] + a_pSizes->m_afEndVar[a] * ParticleSigned(a_pEmitter);
        } else {
            // Without a size property both ends get the default, so the size is constant unless a
            // size table intervenes.
            p.m_afStartSize[a] = p.m_afEndSize[a] = a_pStd->m_afDefaultSize[a];
        }
    }
    // Particles born between two steps start as far into their life as the step ran past
    // their birth, so the frame rate does not change what is seen.
    for (int a = 0; a < 3; ++a) p.m_afPosition[a] += p.m_afVelocity[a] * a_fAge;
}

void ParticleEmitBatch(ParticleEmitter* a_pEmitter, const ParticleStandardEmitter* a_pStd, const ParticleSizeProperty* a_pSizes,
                       ParticlePointList* a_pPoints, float a_fAge) {
    int32_t i32Count = a_pStd->m_i32ParticlesPerEmission;
    if (a_pStd->m_i32ParticlesPerEmissionVar > 0) {
        const int32_t i32Var = a_pStd->m_i32ParticlesPerEmissionVar;
        // Spreads the count evenly on both sides: 10 with a variation of 3 adds 0 to 6 and
        // subtracts 3, giving 7 to 13. A result of 0 or less emits nothing.
        i32Count += int32_t(ParticleEmitterRandom(a_pEmitter) % uint32_t(2 * i32Var + 1)) - i32Var;
    }
    const uint32_t ui32Capacity = a_pEmitter->m_pTank->m_ui32MaxCount;
    // Once the tank is full, the rest of the batch is dropped, not kept for later.
    for (int32_t i = 0; i < i32Count && a_pEmitter->m_ui32LiveCount < ui32Capacity; ++i)
        ParticleEmitOne(a_pEmitter, a_pStd, a_pSizes, a_pPoints, a_fAge);
}

// The size at a fraction t of a particle's life: from its start to its end size, through
// the table's sizes when there is one.
void ParticleSizeAt(const ParticleState& a_Particle, const ParticleSizeTable* a_pTable, uint32_t a_ui32Entries, float a_fT,
                    float* a_pfOut) {
    // The curve starts at the particle's own start size at time 0, and each table entry passed
    // becomes the new start of the segment.
    float fFromT = 0.0f;
    const float* pfFrom = a_Particle.m_afStartSize;
    for (uint32_t i = 0; i < a_ui32Entries; ++i) {
        const ParticleSizeEntry& entry = a_pTable->m_aEntries[i];
        // Entries that do not lie past the last one used are skipped, so the division below never
        // has a zero or negative span.
        if (entry.m_fTime <= fFromT) continue;
        if (a_fT <= entry.m_fTime) {
            // From start size 1 to an entry of size 3 at 0.5, t = 0.25 gives f = 0.5 and size 2.
            const float f = (a_fT - fFromT) / (entry.m_fTime - fFromT);
            for (int a = 0; a < 2; ++a) a_pfOut[a] = pfFrom[a] + (entry.m_afSize[a] - pfFrom[a]) * f;
            return;
        }
        fFromT = entry.m_fTime;
        pfFrom = entry.m_afSize;
    }
    // The last segment runs from the last entry to the end size at time 1. With that entry of size
    // 3 at 0.5 and an end size of 2, t = 0.75 gives 2.5.
    const float f = fFromT < 1.0f ? (a_fT - fFromT) / (1.0f - fFromT) : 1.0f;
    for (int a = 0; a < 2; ++a) a_pfOut[a] = pfFrom[a] + (a_Particle.m_afEndSize[a] - pfFrom[a]) * f;
}

void ParticleWriteTank(ParticleEmitter* a_pEmitter, const ParticleStandardEmitter* a_pStd) {
    KitParticleTank* pTank = a_pEmitter->m_pTank;
    uint8_t* pPositions = KitParticleTankLock(pTank, KIT_PRT_POSITION);
    uint8_t* pColours = KitParticleTankLock(pTank, KIT_PRT_COLOUR);
    uint8_t* pSizes = KitParticleTankLock(pTank, KIT_PRT_SIZE);
    uint32_t ui32Entries = 0;
    const ParticleSizeTable* pTable =
        ParticleEmitterSizes(a_pEmitter) ? ParticleEmitterSizeTable(a_pEmitter, &ui32Entries) : nullptr;
    if (pTable) ui32Entries = std::min(ui32Entries, pTable->m_ui32Count);
    // All three streams are needed. If one could not be locked, nothing is written and the tank
    // keeps its previous count.
    if (pPositions && pColours && pSizes) {
        for (uint32_t i = 0; i < a_pEmitter->m_ui32LiveCount; ++i) {
            const ParticleState& p = a_pEmitter->m_pParticles[i];
            // A life of 0 or less counts as over, which avoids dividing by it.
            const float fT = p.m_fLife > 0.0f ? std::clamp(p.m_fAge / p.m_fLife, 0.0f, 1.0f) : 1.0f;
            float afSize[2];
            ParticleSizeAt(p, pTable, pTable ? ui32Entries : 0, fT, afSize);
            uint8_t aui8Colour[4];
            std::memcpy(aui8Colour, a_pStd->m_aui8Colour, 4);
            // Fades out over the last quarter of the life.
            const float fFade = std::min(1.0f, (1.0f - fT) * 4.0f);
            // At t = 0.875 the fade is (1 - 0.875) * 4 = 0.5, so an alpha of 200 becomes 100. Up
            // to t = 0.75 the alpha is unchanged.
            aui8Colour[3] = uint8_t(float(aui8Colour[3]) * fFade);
            // The streams are tightly packed: 12 bytes of position, 4 of colour and 8 of size per
            // particle. The tank's streams must use these strides.
            std::memcpy(pPositions + size_t(i) * 12, p.m_afPosition, 12);
            std::memcpy(pColours + size_t(i) * 4, aui8Colour, 4);
            std::memcpy(pSizes + size_t(i) * 8, afSize, 8);
        }
        pTank->m_ui32Count = a_pEmitter->m_ui32LiveCount;
    }
    KitParticleTankUnlock(pTank);
    // The constant size is sent only when flagged as changed, and the flag is then cleared so that
    // later steps do not send it again.
    if (ParticleTankProperty* pProperty = ParticleEmitterTankProperty(a_pEmitter); pProperty && pProperty->m_ui32Changed) {
        KitParticleTankSetConstant(pTank, KIT_PRT_CONST_SIZE, pProperty->m_afConstantSize);
        pProperty->m_ui32Changed = 0;
    }
}

}  // namespace

ParticleStandardEmitter* ParticleEmitterStandard(ParticleEmitter* a_pEmitter) {
    return PropertyView<ParticleStandardEmitter>(a_pEmitter, PARTICLE_PROP_EMITTER, sizeof(ParticleStandardEmitter));
}

ParticleSizeProperty* ParticleEmitterSizes(ParticleEmitter* a_pEmitter) {
    return PropertyView<ParticleSizeProperty>(a_pEmitter, PARTICLE_PROP_SIZE, sizeof(ParticleSizeProperty));
}

ParticleTankProperty* ParticleEmitterTankProperty(ParticleEmitter* a_pEmitter) {
    return PropertyView<ParticleTankProperty>(a_pEmitter, PARTICLE_PROP_TANK, sizeof(ParticleTankProperty));
}

ParticlePointList* ParticleEmitterPointList(ParticleEmitter* a_pEmitter) {
    // Asks for kParticlePointListSize bytes, which must cover everything read through the view.
    ParticlePointList* pList = PropertyView<ParticlePointList>(a_pEmitter, PARTICLE_PROP_ADV_POINTS, kParticlePointListSize);
    // The count comes from property data, so it is cut to the array's limit before anyone indexes
    // by it. The cut is stored back into the property.
    if (pList && pList->m_ui32Count > kParticleMaxPoints) pList->m_ui32Count = kParticleMaxPoints;
    return pList;
}

ParticleSizeTable* ParticleEmitterSizeTable(ParticleEmitter* a_pEmitter, uint32_t* a_pui32Room) {
    // Only the 4 bytes of the count are required, since the number of entries varies with the
    // property's size.
    ParticleSizeTable* pTable = PropertyView<ParticleSizeTable>(a_pEmitter, PARTICLE_PROP_ADV_SIZES, 4);
    if (!pTable) return nullptr;
    // The view above guarantees at least 4 bytes, so the subtraction cannot wrap. If an entry
    // takes 12 bytes, a property of 40 has room for 3.
    const uint32_t ui32Room =
        (ParticlePropertySize(a_pEmitter->m_pEmitterClass->m_pTable, PARTICLE_PROP_ADV_SIZES) - 4) / sizeof(ParticleSizeEntry);
    if (pTable->m_ui32Count > ui32Room) pTable->m_ui32Count = ui32Room;
    if (a_pui32Room) *a_pui32Room = ui32Room;
    return pTable;
}

uint32_t ParticleEmitterRandom(ParticleEmitter* a_pEmitter) {
    // The unsigned product wraps at 32 bits, which the generator relies on. From a state of 0 the
    // next state is 2531011, and its upper bits give 38. Results run from 0 to 32767, and each
    // emitter has its own sequence.
    a_pEmitter->m_ui32Random = a_pEmitter->m_ui32Random * 214013u + 2531011u;
    return (a_pEmitter->m_ui32Random >> 16) & 0x7FFF;
}

uint32_t ParticleEmitterLiveCount(const ParticleEmitter* a_pEmitter) { return a_pEmitter ? a_pEmitter->m_ui32LiveCount : 0; }

bool ParticleEmitterPrepare(ParticleEmitter* a_pEmitter) {
    ParticleStandardEmitter* pStd = ParticleEmitterStandard(a_pEmitter);
    if (!pStd) return false;
    // Later calls stop here, so a changed maximum count or seed has no effect while the buffers
    // exist.
    if (a_pEmitter->m_pTank && a_pEmitter->m_pParticles) return true;
    uint32_t ui32Max = std::min(pStd->m_ui32MaxCount, kKitParticleTankMaxCount);
    if (!ui32Max) return false;
    // The particle array gets the same capacity that is asked of the tank, so a single limit check
    // serves both.
    ParticleState* pParticles = new (std::nothrow) ParticleState[ui32Max]();
    KitParticleTank* pTank = KitParticleTankCreate(KIT_PRT_POSITION | KIT_PRT_COLOUR | KIT_PRT_SIZE, ui32Max);
    // Both allocations must succeed before the emitter is changed; on failure it keeps what it
    // had.
    if (!pParticles || !pTank) {
        delete[] pParticles;
        KitParticleTankDestroy(pTank);
        return false;
    }
    if (a_pEmitter->m_pTexture) {
        // The extra reference is for the tank's material. The emitter's own one is given up in
        // ParticleEmitterDestroy.
        KitTextureAddRef(a_pEmitter->m_pTexture);
        KitMaterialSetTexture(KitParticleTankGetMaterial(pTank), a_pEmitter->m_pTexture);
    }
    KitParticleTankDestroy(a_pEmitter->m_pTank);
    delete[] a_pEmitter->m_pParticles;
    a_pEmitter->m_pTank = pTank;
    a_pEmitter->m_pParticles = pParticles;
    a_pEmitter->m_ui32LiveCount = 0;
    // Seeding here makes a run repeatable: the same seed and the same steps give the same
    // particles.
    a_pEmitter->m_ui32Random = pStd->m_ui32Seed;
    // A new tank does not have the constant size yet, so the flag makes the next write send it.
    if (ParticleTankProperty* pProperty = ParticleEmitterTankProperty(a_pEmitter)) pProperty->m_ui32Changed = 1;
    return true;
}

bool ParticleEmitterStep(ParticleEmitter* a_pEmitter, float a_fDelta) {
    if (!ParticleEmitterPrepare(a_pEmitter)) return false;
    // An inactive emitter is frozen: nothing ages and the tank keeps its last contents. That still
    // counts as success.
    if (!(a_pEmitter->m_ui32Flags & kParticleEmitterActive)) return true;
    // A negative, infinite or NaN step is treated as 0, so the particles stand still but the tank
    // is still written.
    if (!(a_fDelta >= 0.0f) || !std::isfinite(a_fDelta)) a_fDelta = 0.0f;
    ParticleStandardEmitter* pStd = ParticleEmitterStandard(a_pEmitter);
    // Ageing and motion; the dead leave their slot to the last live particle.
    for (uint32_t i = 0; i < a_pEmitter->m_ui32LiveCount;) {
        ParticleState& p = a_pEmitter->m_pParticles[i];
        p.m_fAge += a_fDelta;
        if (p.m_fAge >= p.m_fLife) {
            // With 5 live particles, when the one in slot 1 dies, slot 4 is copied over it and 4
            // remain. The index is not advanced, because the moved particle has not been aged yet.
            // Particle order is therefore not stable.
            p = a_pEmitter->m_pParticles[--a_pEmitter->m_ui32LiveCount];
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            // Velocity is updated before position, so the force already acts on this step's
            // movement.
            p.m_afVelocity[a] += pStd->m_afForce[a] * a_fDelta;
            p.m_afPosition[a] += p.m_afVelocity[a] * a_fDelta;
        }
        ++i;
    }
    // Emission comes after ageing, so new particles are not aged twice; they get their age from
    // the time they are emitted at.
    if (a_pEmitter->m_ui32Flags & kParticleEmitterEmit) {
        const ParticleSizeProperty* pSizes = ParticleEmitterSizes(a_pEmitter);
        ParticlePointList* pPoints = ParticleEmitterPointList(a_pEmitter);
        // An empty list is treated as none, as picking a point takes a modulo by the count.
        if (pPoints && pPoints->m_ui32Count == 0) pPoints = nullptr;
        // Counts down to the next batch. With 0.05 left, a gap of 0.1 and a step of 0.2, it
        // reaches -0.15: one batch is born at age 0.15, another at 0.05, and 0.05 remains.
        float fNext = pStd->m_fNextEmissionTime - a_fDelta;
        for (uint32_t n = 0; fNext <= 0.0f; ++n) {
            if (n == kParticleMaxEmissionsPerStep) {
                // At the limit the remaining backlog is dropped and the countdown starts afresh,
                // so it does not carry over into the next step.
                fNext = pStd->m_fEmissionGap;
                break;
            }
            ParticleEmitBatch(a_pEmitter, pStd, pSizes, pPoints, -fNext);
            if (!(pStd->m_fEmissionGap > 0.0f)) {
                fNext = 0.0f;  // no gap: one batch a step
                break;
            }
            fNext += pStd->m_fEmissionGap;
        }
        // The countdown lives in the property data and stands still while emitting is switched
        // off.
        pStd->m_fNextEmissionTime = fNext;
    }
    ParticleWriteTank(a_pEmitter, pStd);
    return true;
}

bool ParticleEmitterSetTankSize(ParticleEmitter* a_pEmitter, float a_fWidth, float a_fHeight) {
    ParticleTankProperty* pProperty = ParticleEmitterTankProperty(a_pEmitter);
    if (!pProperty) return false;
    pProperty->m_afConstantSize[0] = a_fWidth;
    pProperty->m_afConstantSize[1] = a_fHeight;
    pProperty->m_ui32Changed = 1;
    // With a tank the size is sent at once and the flag cleared. Without one the flag stays set
    // until the first write.
    if (a_pEmitter->m_pTank) {
        KitParticleTankSetConstant(a_pEmitter->m_pTank, KIT_PRT_CONST_SIZE, pProperty->m_afConstantSize);
        pProperty->m_ui32Changed = 0;
    }
    return true;
}

ParticleEmitter* ParticleAtomicFirstEmitter(const KitAtomic* a_pAtomic) {
    const ParticleEmitterRing* pRing =
        a_pAtomic ? static_cast<const ParticleEmitterRing*>(a_pAtomic->m_Plugins.Get(kParticlePluginId)) : nullptr;
    return pRing ? pRing->m_pFirst : nullptr;
}

void ParticleAtomicStep(KitAtomic* a_pAtomic, float a_fDelta) {
    const ParticleEmitterRing* pRing =
        a_pAtomic ? static_cast<const ParticleEmitterRing*>(a_pAtomic->m_Plugins.Get(kParticlePluginId)) : nullptr;
    if (!pRing) return;
    float afLow[3] = {0, 0, 0}, afHigh[3] = {0, 0, 0};
    bool bAny = false;
    ParticleEmitter* pEmitter = pRing->m_pFirst;
    // The emitters form a circle with no null at the end, so the count is what stops the loop.
    for (uint32_t e = 0; pEmitter && e < pRing->m_ui32Count; ++e, pEmitter = pEmitter->m_pNext) {
        ParticleEmitterStep(pEmitter, a_fDelta);
        for (uint32_t i = 0; i < pEmitter->m_ui32LiveCount; ++i) {
            const float* pf = pEmitter->m_pParticles[i].m_afPosition;
            for (int a = 0; a < 3; ++a) {
                // The first particle sets the box. Growing it from the initial zeros would always
                // include the origin.
                afLow[a] = bAny ? std::min(afLow[a], pf[a]) : pf[a];
                afHigh[a] = bAny ? std::max(afHigh[a], pf[a]) : pf[a];
            }
            bAny = true;
        }
    }
    float* pfSphere = a_pAtomic->m_afBoundingSphere;
    float fRadiusSq = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // The sphere is centred on the box, and its radius is half the diagonal. A box from (0, 0,
        // 0) to (2, 4, 4) has centre (1, 2, 2) and radius sqrt(1 + 4 + 4) = 3. Without particles
        // all four values are 0.
        pfSphere[a] = bAny ? (afLow[a] + afHigh[a]) * 0.5f : 0.0f;
        const float fHalf = (afHigh[a] - afLow[a]) * 0.5f;
        fRadiusSq += fHalf * fHalf;
    }
    pfSphere[3] = bAny ? std::sqrt(fRadiusSq) : 0.0f;
    // The sphere has just been rewritten, so the bounds are flagged on every step.
    a_pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}

void ParticleRingAdd(ParticleEmitterRing* a_pRing, ParticleEmitter* a_pEmitter) {
    if (!a_pRing->m_pFirst) {
        // A lone emitter links to itself both ways, which lets the other ring code follow links
        // without null checks.
        a_pEmitter->m_pNext = a_pEmitter->m_pPrev = a_pEmitter;
        a_pRing->m_pFirst = a_pEmitter;
    } else {
        // The last emitter is the one before the first, so adding at the end needs no walk. The
        // emitter must not be in another ring, as its links are overwritten.
        ParticleEmitter* pLast = a_pRing->m_pFirst->m_pPrev;
        a_pEmitter->m_pPrev = pLast;
        a_pEmitter->m_pNext = a_pRing->m_pFirst;
        pLast->m_pNext = a_pEmitter;
        a_pRing->m_pFirst->m_pPrev = a_pEmitter;
    }
    ++a_pRing->m_ui32Count;
}

void ParticleRingMove(ParticleEmitterRing* a_pTo, ParticleEmitterRing* a_pFrom) {
    // Takes emitters from the front and adds them at the back of the other ring, which keeps their
    // order. The two rings must be different: on a single ring this would never end.
    while (ParticleEmitter* pEmitter = a_pFrom->m_pFirst) {
        if (pEmitter->m_pNext == pEmitter) {
            a_pFrom->m_pFirst = nullptr;
        } else {
            pEmitter->m_pPrev->m_pNext = pEmitter->m_pNext;
            pEmitter->m_pNext->m_pPrev = pEmitter->m_pPrev;
            a_pFrom->m_pFirst = pEmitter->m_pNext;
        }
        --a_pFrom->m_ui32Count;
        ParticleRingAdd(a_pTo, pEmitter);
    }
}

void ParticleRingClear(ParticleEmitterRing* a_pRing) {
    ParticleEmitter* pEmitter = a_pRing->m_pFirst;
    for (uint32_t i = 0; pEmitter && i < a_pRing->m_ui32Count; ++i) {
        // The next link is read before the emitter holding it is destroyed. The last one points
        // back to an emitter already gone, and the count ends the loop before it is followed.
        ParticleEmitter* pNext = pEmitter->m_pNext;
        ParticleEmitterDestroy(pEmitter);
        pEmitter = pNext;
    }
    *a_pRing = ParticleEmitterRing();
}

// Takes an untyped pointer, as plugin destroy functions do. It destroys the emitters first and
// then the ring itself, so the ring must have been allocated with new.
void ParticleRingDestroy(void* a_pRing) {
    ParticleEmitterRing* pRing = static_cast<ParticleEmitterRing*>(a_pRing);
    ParticleRingClear(pRing);
    delete pRing;
}
