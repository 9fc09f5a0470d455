#include "platform/kit/particles/KitParticle.h"

#include <cstring>
#include <new>

#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

ParticlePropertyTable* g_pTables = nullptr;
ParticleClass* g_apClasses[2] = {nullptr, nullptr};

void FreeTable(ParticlePropertyTable* a_pTable) {
    delete[] a_pTable->m_pIds;
    delete[] a_pTable->m_pSizes;
    delete[] a_pTable->m_pStrides;
    delete[] a_pTable->m_pOffsets;
    delete a_pTable;
}

template <typename T>
void Unlink(T** a_ppList, T* a_pItem) {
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
        pTable->m_pStrides[i] = (a_pSizes[i] + 3) & ~3u;
        pTable->m_pOffsets[i + 1] = pTable->m_pOffsets[i] + pTable->m_pStrides[i];
    }
    pTable->m_pNext = g_pTables;
    g_pTables = pTable;
    return pTable;
}

ParticlePropertyTable* ParticleTableFindEqual(uint32_t a_ui32Count, const uint32_t* a_pIds, const uint32_t* a_pSizes) {
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext)
        if (pTable->m_ui32Count == a_ui32Count &&
            (a_ui32Count == 0 || (std::memcmp(pTable->m_pIds, a_pIds, a_ui32Count * 4) == 0 &&
                                  std::memcmp(pTable->m_pSizes, a_pSizes, a_ui32Count * 4) == 0)))
            return pTable;
    return nullptr;
}

ParticlePropertyTable* ParticleTableFindById(uint32_t a_ui32Id) {
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext)
        if (pTable->m_ui32Id == a_ui32Id) return pTable;
    return nullptr;
}

void ParticleTableAddRef(ParticlePropertyTable* a_pTable) {
    if (a_pTable) ++a_pTable->m_i32RefCount;
}

void ParticleTableRelease(ParticlePropertyTable* a_pTable) {
    if (!a_pTable || --a_pTable->m_i32RefCount > 0) return;
    Unlink(&g_pTables, a_pTable);
    FreeTable(a_pTable);
}

uint32_t ParticleTableCount() {
    uint32_t ui32Count = 0;
    for (ParticlePropertyTable* pTable = g_pTables; pTable; pTable = pTable->m_pNext) ++ui32Count;
    return ui32Count;
}

int32_t ParticlePropertyOffset(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id) {
    if (!a_pTable) return -1;
    for (uint32_t i = 0; i < a_pTable->m_ui32Count; ++i)
        if (a_pTable->m_pIds[i] == a_ui32Id) return static_cast<int32_t>(a_pTable->m_pOffsets[i]);
    return -1;
}

uint32_t ParticlePropertySize(const ParticlePropertyTable* a_pTable, uint32_t a_ui32Id) {
    if (!a_pTable) return 0;
    for (uint32_t i = 0; i < a_pTable->m_ui32Count; ++i)
        if (a_pTable->m_pIds[i] == a_ui32Id) return a_pTable->m_pSizes[i];
    return 0;
}

ParticleClass* ParticleClassFind(uint32_t a_ui32Kind, uint32_t a_ui32Id, const ParticlePropertyTable* a_pTable) {
    if (a_ui32Kind > PARTICLE_CLASS_PARTICLE) return nullptr;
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
    pClass->m_ui32DataSize = a_pTable->m_pOffsets[a_pTable->m_ui32Count];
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

ParticleEmitter* ParticleEmitterCreate(ParticleClass* a_pEmitterClass, ParticleClass* a_pParticleClass) {
    ParticleEmitter* pEmitter = new (std::nothrow) ParticleEmitter();
    if (!pEmitter) return nullptr;
    uint32_t ui32Size = a_pEmitterClass->m_ui32DataSize;
    if (ui32Size) {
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

void ParticleEmitterDestroy(ParticleEmitter* a_pEmitter) {
    if (!a_pEmitter) return;
    ParticleClassRelease(a_pEmitter->m_pEmitterClass);
    ParticleClassRelease(a_pEmitter->m_pParticleClass);
    if (a_pEmitter->m_pTexture) KitTextureDestroy(a_pEmitter->m_pTexture);
    KitParticleTankDestroy(a_pEmitter->m_pTank);
    delete[] a_pEmitter->m_pData;
    delete a_pEmitter;
}

uint8_t* ParticleEmitterProperty(ParticleEmitter* a_pEmitter, uint32_t a_ui32Id) {
    int32_t i32Offset = ParticlePropertyOffset(a_pEmitter->m_pEmitterClass->m_pTable, a_ui32Id);
    return i32Offset < 0 ? nullptr : a_pEmitter->m_pData + i32Offset;
}

bool ParticleEmitterStep(ParticleEmitter* a_pEmitter) {
    uint8_t* pData = a_pEmitter ? ParticleEmitterProperty(a_pEmitter, PARTICLE_PROP_EMITTER) : nullptr;
    // The property must reach past every field the step reads.
    if (!pData || ParticlePropertySize(a_pEmitter->m_pEmitterClass->m_pTable, PARTICLE_PROP_EMITTER) <
                      PARTICLE_EMITTER_PARTICLE_SIZE + 8)
        return false;
    auto u32At = [pData](uint32_t a_ui32Offset) {
        uint32_t ui32Value;
        std::memcpy(&ui32Value, pData + a_ui32Offset, 4);
        return ui32Value;
    };
    if (!a_pEmitter->m_pTank) {
        uint32_t ui32Max = u32At(PARTICLE_EMITTER_MAX_COUNT);
        if (ui32Max > kKitParticleTankMaxCount) ui32Max = kKitParticleTankMaxCount;
        if (!ui32Max) return false;
        a_pEmitter->m_pTank = KitParticleTankCreate(KIT_PRT_POSITION | KIT_PRT_COLOUR | KIT_PRT_SIZE, ui32Max);
        if (!a_pEmitter->m_pTank) return false;
        if (a_pEmitter->m_pTexture) {
            KitTextureAddRef(a_pEmitter->m_pTexture);
            KitMaterialSetTexture(KitParticleTankGetMaterial(a_pEmitter->m_pTank), a_pEmitter->m_pTexture);
        }
    }
    KitParticleTank* pTank = a_pEmitter->m_pTank;
    uint32_t ui32Room = pTank->m_ui32MaxCount - pTank->m_ui32Count;
    uint32_t ui32Emit = (a_pEmitter->m_ui32Flags & kParticleEmitterEmitOnce) ? ui32Room : u32At(PARTICLE_EMITTER_BATCH);
    if (ui32Emit > ui32Room) ui32Emit = ui32Room;
    float afCentre[3], afBox[3], afSize[2];
    std::memcpy(afCentre, pData + PARTICLE_EMITTER_POSITION, 12);
    std::memcpy(afBox, pData + PARTICLE_EMITTER_SIZE, 12);
    std::memcpy(afSize, pData + PARTICLE_EMITTER_PARTICLE_SIZE, 8);
    // A small generator of the emitter's own seed keeps the emission repeatable.
    uint32_t ui32Seed = u32At(PARTICLE_EMITTER_SEED) + pTank->m_ui32Count * 2654435761u;
    auto next = [&ui32Seed]() {
        ui32Seed = ui32Seed * 1664525u + 1013904223u;
        return float(ui32Seed >> 8) / float(1u << 24) - 0.5f;
    };
    uint8_t* pPositions = KitParticleTankLock(pTank, KIT_PRT_POSITION);
    uint8_t* pColours = KitParticleTankLock(pTank, KIT_PRT_COLOUR);
    uint8_t* pSizes = KitParticleTankLock(pTank, KIT_PRT_SIZE);
    if (pPositions && pColours && pSizes) {
        for (uint32_t i = pTank->m_ui32Count; i < pTank->m_ui32Count + ui32Emit; ++i) {
            float afPos[3];
            for (int a = 0; a < 3; ++a) afPos[a] = afCentre[a] + afBox[a] * next();
            std::memcpy(pPositions + size_t(i) * 12, afPos, 12);
            std::memcpy(pColours + size_t(i) * 4, pData + PARTICLE_EMITTER_COLOUR, 4);
            std::memcpy(pSizes + size_t(i) * 8, afSize, 8);
        }
        pTank->m_ui32Count += ui32Emit;
    }
    KitParticleTankUnlock(pTank);
    return true;
}

void ParticleRingAdd(ParticleEmitterRing* a_pRing, ParticleEmitter* a_pEmitter) {
    if (!a_pRing->m_pFirst) {
        a_pEmitter->m_pNext = a_pEmitter->m_pPrev = a_pEmitter;
        a_pRing->m_pFirst = a_pEmitter;
    } else {
        ParticleEmitter* pLast = a_pRing->m_pFirst->m_pPrev;
        a_pEmitter->m_pPrev = pLast;
        a_pEmitter->m_pNext = a_pRing->m_pFirst;
        pLast->m_pNext = a_pEmitter;
        a_pRing->m_pFirst->m_pPrev = a_pEmitter;
    }
    ++a_pRing->m_ui32Count;
}

void ParticleRingMove(ParticleEmitterRing* a_pTo, ParticleEmitterRing* a_pFrom) {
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
        ParticleEmitter* pNext = pEmitter->m_pNext;
        ParticleEmitterDestroy(pEmitter);
        pEmitter = pNext;
    }
    *a_pRing = ParticleEmitterRing();
}

void ParticleRingDestroy(void* a_pRing) {
    ParticleEmitterRing* pRing = static_cast<ParticleEmitterRing*>(a_pRing);
    ParticleRingClear(pRing);
    delete pRing;
}
