/*
 * Reads the particle emitters in an atomic's extension and hangs them on the atomic as a ring.
 * Each emitter needs a particle class and an emitter class, which come from chunks in the stream
 * or are looked up by id among those already loaded. The emitter class's property table gives the
 * id, size and offset of each property in the emitter's data block, and PropertiesRead fills that
 * block from the stream. Tables and classes are reference-counted and shared where a match is
 * loaded.
 */
#include "formats/scene/ParticleStream.h"

#include <cstring>
#include <new>
#include <vector>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TextureStream.h"
#include "formats/2d/TwoDReadHelpers.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/KitPluginData.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// Emitter class id, flags, particle class id, the value for m_ui32Word, and whether tables and
// classes follow.
constexpr uint32_t kEmitterWords = 5;
constexpr uint32_t kClassChunkSize = 8;

// Where each property's stream fields land inside the property, in stream order.
enum EFieldKind : uint8_t {
    FIELD_BYTES,       // 32-bit values (size / 4 of them) at the offset
    FIELD_COLOUR,      // a word red-green-blue-alpha from the top byte, stored as 4 bytes
    FIELD_TEXTURE,     // a presence word, then a texture chunk when set
    FIELD_MATRIX,      // a matrix chunk into 64 bytes
    FIELD_VERSION3,    // the same, read from stream version 3 on
};

// The offset counts bytes from the start of the property. The size is used just for the kinds read
// as 32-bit values and must be a multiple of 4 there. A texture uses neither, as it goes to the
// emitter itself.
struct Field {
    EFieldKind m_Kind;
    uint16_t m_ui16Offset;
    uint16_t m_ui16Size;
};

// The extent is the bound checked before the fields are written, so it must reach the end of the
// furthest one: 132 + 32 = 164 for the emitter property, 112 + 4 = 116 for the matrix property.
struct Layout {
    uint32_t m_ui32Id;
    uint32_t m_ui32Extent;  // the bytes the fields need in the property
    std::vector<Field> m_Fields;
};

// Stream order is not offset order: the emitter's field at 128 comes last, after the one at 132
// and the texture. Moving an entry within a layout would shift what the later ones read.
const Layout kStandardLayouts[] = {
    {PARTICLE_PROP_EMITTER,
     164,
     {{FIELD_BYTES, 0, 4},
      {FIELD_BYTES, 4, 4},
      {FIELD_BYTES, 16, 12},
      {FIELD_BYTES, 28, 12},
      {FIELD_BYTES, 40, 12},
      {FIELD_BYTES, 52, 4},
      {FIELD_BYTES, 56, 4},
      {FIELD_BYTES, 68, 24},
      {FIELD_BYTES, 92, 12},
      {FIELD_BYTES, 104, 12},
      {FIELD_BYTES, 116, 12},
      {FIELD_COLOUR, 124, 4},
      {FIELD_BYTES, 132, 32},
      {FIELD_TEXTURE, 0, 0},
      {FIELD_VERSION3, 128, 4}}},
    {PARTICLE_PROP_COLOURS, 64, {{FIELD_BYTES, 0, 64}}},
    {PARTICLE_PROP_SIZES, 64, {{FIELD_BYTES, 0, 64}}},
    {PARTICLE_PROP_MATRIX, 116, {{FIELD_MATRIX, 0, 64}, {FIELD_BYTES, 64, 48}, {FIELD_BYTES, 112, 4}}},
    {PARTICLE_PROP_SIZE, 32, {{FIELD_BYTES, 0, 32}}},
    {PARTICLE_PROP_FORCES, 16, {{FIELD_BYTES, 0, 16}}},
    {PARTICLE_PROP_TANK,
     52,
     {{FIELD_BYTES, 16, 4}, {FIELD_BYTES, 20, 4}, {FIELD_BYTES, 40, 4}, {FIELD_BYTES, 44, 4}, {FIELD_BYTES, 48, 4}}},
    {PARTICLE_PROP_ADV_EMITTER, 16, {{FIELD_BYTES, 0, 16}}},
    {PARTICLE_PROP_ADV_SPIN, 20, {{FIELD_BYTES, 0, 20}}},
    {PARTICLE_PROP_ADV_MULTI, 12, {{FIELD_BYTES, 0, 12}}},
};

const Layout* LayoutOf(uint32_t a_ui32Id) {
    for (const Layout& layout : kStandardLayouts)
        if (layout.m_ui32Id == a_ui32Id) return &layout;
    return nullptr;
}

bool IsStandard(uint32_t a_ui32Id) { return a_ui32Id < PARTICLE_PROP_ADV_EMITTER; }

// Array properties: a count at 0, then count items from offset 4.
uint32_t ArrayItemSize(uint32_t a_ui32Id) {
    // Zero also tells PropertyRead that the property is no array. Item sizes must stay multiples
    // of 4, because ArrayRead reads whole words.
    switch (a_ui32Id) {
        case PARTICLE_PROP_ADV_COLOURS:
        case PARTICLE_PROP_ADV_TEXCOORDS:
        case PARTICLE_PROP_ADV_TEXCOORDS_STEP: return 40;
        case PARTICLE_PROP_ADV_SIZES: return 24;
        default: return 0;
    }
}

bool PropertyTooSmall(BinStream* a_pStream, uint32_t a_ui32Id, uint32_t a_ui32Size, uint64_t a_ui64Need) {
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "property 0x%X of %u bytes needs %llu", a_ui32Id, a_ui32Size,
                  static_cast<unsigned long long>(a_ui64Need));
    return false;
}

// Has no bound check of its own: PropertyRead must have compared the extent with the property's
// size. A failure can leave the property partly filled, and EmitterStreamRead then destroys the
// emitter.
bool FieldsRead(ParticleEmitter* a_pEmitter, const Layout& a_Layout, uint8_t* a_pProperty, uint32_t a_ui32Version,
                BinStream* a_pStream) {
    for (const Field& field : a_Layout.m_Fields) {
        uint8_t* pAt = a_pProperty + field.m_ui16Offset;
        switch (field.m_Kind) {
            case FIELD_VERSION3:
                // Older streams lack this field, so nothing is read and its bytes stay as they
                // were.
                if (a_ui32Version < 3) break;
                [[fallthrough]];
            case FIELD_BYTES:
                if (!ReadWordsInto(a_pStream, pAt, field.m_ui16Size / 4u)) return false;
                break;
            case FIELD_COLOUR: {
                uint32_t ui32Colour;
                if (!ReadWord(a_pStream, &ui32Colour)) return false;
                // Shifts of 24, 16, 8 and 0 store the top byte first on any byte order: 0x11223344
                // becomes 0x11, 0x22, 0x33, 0x44.
                for (int i = 0; i < 4; ++i) pAt[i] = static_cast<uint8_t>(ui32Colour >> (24 - 8 * i));
                break;
            }
            case FIELD_MATRIX: {
                uint32_t ui32Size;
                KitMatrix matrix;
                if (!BinStreamFindChunk(a_pStream, CHUNK_MATRIX, &ui32Size, nullptr)) return false;
                BinStreamChunkScope scope(a_pStream, ui32Size);
                // Reading into a local leaves the property untouched if the read fails.
                if (!MatrixChunkRead(a_pStream, &matrix)) return false;
                std::memcpy(pAt, &matrix, sizeof(matrix));
                break;
            }
            case FIELD_TEXTURE: {
                uint32_t ui32Present;
                if (!ReadWord(a_pStream, &ui32Present)) return false;
                // Compared as signed, so 0 and values with the top bit set, such as 0xFFFFFFFF
                // (-1), mean no texture.
                if (static_cast<int32_t>(ui32Present) <= 0) break;
                if (!BinStreamFindChunk(a_pStream, CHUNK_TEXTURE, nullptr, nullptr)) return false;
                KitTexture* pTexture = TextureStreamRead(a_pStream);
                // An unresolved name leaves the emitter untextured, as everywhere textures go by name.
                if (!pTexture && KitLastErrorCode() != KIT_ERR_NO_TEXTURE) return false;
                if (a_pEmitter->m_pTexture) KitTextureDestroy(a_pEmitter->m_pTexture);
                a_pEmitter->m_pTexture = pTexture;
                break;
            }
        }
    }
    return true;
}

// The need is worked out in 64 bits, so a huge count cannot wrap and pass. Three items of 24 bytes
// need 4 + 72 = 76 bytes, and 72 / 4 = 18 words are read after the count. Nothing is written to a
// property that is too small.
bool ArrayRead(uint32_t a_ui32Id, uint8_t* a_pProperty, uint32_t a_ui32Size, BinStream* a_pStream) {
    uint32_t ui32Count;
    if (!ReadWord(a_pStream, &ui32Count)) return false;
    uint64_t ui64Need = 4 + uint64_t(ui32Count) * ArrayItemSize(a_ui32Id);
    if (ui64Need > a_ui32Size) return PropertyTooSmall(a_pStream, a_ui32Id, a_ui32Size, ui64Need);
    std::memcpy(a_pProperty, &ui32Count, 4);
    return ReadWordsInto(a_pStream, a_pProperty + 4, static_cast<uint32_t>((ui64Need - 4) / 4));
}

// Count, two flags, then each list when its presence word is 1: 20 bytes of words, then
// the positions, then the directions, each list at its place in the 64-entry layout.
bool PointsRead(uint8_t* a_pProperty, uint32_t a_ui32Size, BinStream* a_pStream) {
    // The fourth word is the presence word of the positions. That of the directions comes after
    // the positions in the stream, but is stored before them, at offset 16.
    uint32_t aui32Head[4];
    if (!ReadValues(a_pStream, aui32Head, 4)) return false;
    uint32_t ui32Count = aui32Head[0];
    uint64_t ui64List = uint64_t(ui32Count) * 12;
    if (20 > a_ui32Size) return PropertyTooSmall(a_pStream, PARTICLE_PROP_ADV_POINTS, a_ui32Size, 20);
    std::memcpy(a_pProperty, aui32Head, 16);
    for (int i = 0; i < 2; ++i) {
        uint32_t ui32Present = aui32Head[3];
        if (i == 1 && !ReadWord(a_pStream, &ui32Present)) return false;
        if (i == 1) std::memcpy(a_pProperty + 16, &ui32Present, 4);
        // A presence word other than 1 or a count of 0 means no list data. After the first pass
        // the second presence word is still read.
        if (ui32Present != 1 || ui64List == 0) continue;
        if (ui32Count > kParticleMaxPoints) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "a point list of %u points, at most %u", ui32Count,
                          kParticleMaxPoints);
            return false;
        }
        // The start does not depend on the count: with 64 places of 12 bytes the positions begin
        // at 20 and the directions at 20 + 768 = 788, so a shorter first list leaves a gap.
        const uint64_t ui64Start = 20 + uint64_t(kParticleMaxPoints) * 12 * i;
        if (ui64Start + ui64List > a_ui32Size)
            return PropertyTooSmall(a_pStream, PARTICLE_PROP_ADV_POINTS, a_ui32Size, ui64Start + ui64List);
        if (!ReadWordsInto(a_pStream, a_pProperty + ui64Start, static_cast<uint32_t>(ui64List / 4))) return false;
    }
    return true;
}

// Takes an index into the emitter class's table, not a property id. The size in that table is what
// the stream declared, so it is checked against the need before list items or fields are written.
bool PropertyRead(ParticleEmitter* a_pEmitter, uint32_t a_ui32Index, uint32_t a_ui32Version, BinStream* a_pStream) {
    const ParticlePropertyTable* pTable = a_pEmitter->m_pEmitterClass->m_pTable;
    uint32_t ui32Id = pTable->m_pIds[a_ui32Index];
    uint32_t ui32Size = pTable->m_pSizes[a_ui32Index];
    uint8_t* pProperty = a_pEmitter->m_pData + pTable->m_pOffsets[a_ui32Index];
    if (ArrayItemSize(ui32Id)) return ArrayRead(ui32Id, pProperty, ui32Size, a_pStream);
    if (ui32Id == PARTICLE_PROP_ADV_POINTS) return PointsRead(pProperty, ui32Size, a_pStream);
    const Layout* pLayout = LayoutOf(ui32Id);
    if (!pLayout) return true;  // a property without stream fields
    if (pLayout->m_ui32Extent > ui32Size) return PropertyTooSmall(a_pStream, ui32Id, ui32Size, pLayout->m_ui32Extent);
    return FieldsRead(a_pEmitter, *pLayout, pProperty, a_ui32Version, a_pStream);
}

// The standard properties in their fixed order, then the advanced ones in table order.
bool PropertiesRead(ParticleEmitter* a_pEmitter, uint32_t a_ui32Version, BinStream* a_pStream) {
    // The stream's order, whatever the order in the table. The search stops at the first match,
    // and an id the table lacks is passed over without reading anything.
    static const uint32_t kStandardOrder[] = {1, 2, 3, 8, 5, 4, 6};
    const ParticlePropertyTable* pTable = a_pEmitter->m_pEmitterClass->m_pTable;
    for (uint32_t ui32Id : kStandardOrder)
        for (uint32_t i = 0; i < pTable->m_ui32Count; ++i)
            if (pTable->m_pIds[i] == ui32Id) {
                if (!PropertyRead(a_pEmitter, i, a_ui32Version, a_pStream)) return false;
                break;
            }
    // A new standard property must also go into kStandardOrder, or neither pass reads it.
    for (uint32_t i = 0; i < pTable->m_ui32Count; ++i)
        if (!IsStandard(pTable->m_pIds[i]) && !PropertyRead(a_pEmitter, i, a_ui32Version, a_pStream)) return false;
    return true;
}

// Brings sizes declared under stream versions below 3 to the current layout.
bool AdjustOldSizes(BinStream* a_pStream, uint32_t a_ui32Count, const uint32_t* a_pIds, uint32_t* a_pSizes) {
    if (a_ui32Count == 0) return true;
    // The first property's size, rounded up to a multiple of 4, picks between two sets of changes:
    // 13 to 16 bytes count as short. The loop starts at 1, so that property keeps its size.
    bool bShort = ((a_pSizes[0] + 3) & ~3u) == 16;
    for (uint32_t i = 1; i < a_ui32Count; ++i) {
        int32_t i32Change = 0;
        switch (a_pIds[i]) {
            // Makes room for the field read from version 3 on: 160 bytes become 164, the extent
            // the emitter layout asks for.
            case PARTICLE_PROP_EMITTER: i32Change = bShort ? 0 : 4; break;
            case PARTICLE_PROP_ADV_COLOURS:
            case PARTICLE_PROP_ADV_SIZES: i32Change = bShort ? -12 : 12; break;
            case PARTICLE_PROP_ADV_TEXCOORDS: i32Change = bShort ? -20 : 20; break;
            case PARTICLE_PROP_ADV_TEXCOORDS_STEP: i32Change = bShort ? -12 : 20; break;
            default: break;
        }
        // Signed, since a change can go below zero: 8 bytes with a change of -12 give -4, which is
        // refused instead of wrapping to a huge size.
        int64_t i64Size = int64_t(a_pSizes[i]) + i32Change;
        if (i64Size < 0 || i64Size > kParticleMaxDataSize) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "old property 0x%X of %u bytes", a_pIds[i], a_pSizes[i]);
            return false;
        }
        a_pSizes[i] = static_cast<uint32_t>(i64Size);
    }
    return true;
}

bool AtomicPluginRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject) {
    KitAtomic* pAtomic = static_cast<KitAtomic*>(a_pObject);
    return ParticleAtomicStreamRead(a_pStream, a_ui32Size, pAtomic, &pAtomic->m_Plugins);
}

}  // namespace

void KitAttachParticlePlugins() {
    // Read only: the program writes no atomics, so the plugin has no size or writer.
    KitPlugin plugin;
    plugin.m_ui32Id = kParticlePluginId;
    plugin.m_pfnRead = AtomicPluginRead;
    KitPluginAttach(KIT_KIND_ATOMIC, plugin);
}

// The chunk holds a table id, the property count, all property ids and then all sizes. The caller
// gets a reference to release, whether the table is shared or new.
ParticlePropertyTable* ParticleTableStreamRead(BinStream* a_pStream, uint32_t a_ui32Version) {
    uint32_t ui32Size;
    if (!BinStreamFindChunk(a_pStream, kChunkParticle, &ui32Size, nullptr)) return nullptr;
    BinStreamChunkScope scope(a_pStream, ui32Size);
    uint32_t aui32Head[2];
    if (!ReadValues(a_pStream, aui32Head, 2)) return nullptr;
    uint32_t ui32Count = aui32Head[1];
    // Has to come before the ids and sizes are read, as they go into arrays of fixed length.
    if (ui32Count > kParticleMaxProperties) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "%u properties, at most %u", ui32Count,
                      kParticleMaxProperties);
        return nullptr;
    }
    if (!CountFits(a_pStream, ui32Count, 8, kChunkParticle, "properties")) return nullptr;
    uint32_t aui32Ids[kParticleMaxProperties], aui32Sizes[kParticleMaxProperties];
    if (ui32Count && (!ReadValues(a_pStream, aui32Ids, ui32Count) || !ReadValues(a_pStream, aui32Sizes, ui32Count)))
        return nullptr;
    // Done before the total and the search, so that both see current sizes and an old stream can
    // share a table with a newer one.
    if (a_ui32Version < 3 && !AdjustOldSizes(a_pStream, ui32Count, aui32Ids, aui32Sizes)) return nullptr;
    uint64_t ui64Total = 0;
    for (uint32_t i = 0; i < ui32Count; ++i) ui64Total += (uint64_t(aui32Sizes[i]) + 3) & ~uint64_t(3);
    if (ui64Total > kParticleMaxDataSize) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "properties of %llu bytes, at most %u",
                      static_cast<unsigned long long>(ui64Total), kParticleMaxDataSize);
        return nullptr;
    }
    if (ParticlePropertyTable* pShared = ParticleTableFindEqual(ui32Count, aui32Ids, aui32Sizes)) {
        ParticleTableAddRef(pShared);
        return pShared;
    }
    ParticlePropertyTable* pTable = ParticleTableCreate(aui32Head[0], ui32Count, aui32Ids, aui32Sizes);
    if (!pTable) BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, kChunkParticle, "no memory for a property table");
    return pTable;
}

// The table id in the chunk must be that of a_pTable or of some loaded table, but it does not
// choose the table: the class is found or created with a_pTable. The caller gets a reference
// either way.
ParticleClass* ParticleClassStreamRead(BinStream* a_pStream, uint32_t a_ui32Kind, ParticlePropertyTable* a_pTable) {
    uint32_t ui32Size;
    if (!BinStreamFindChunk(a_pStream, kChunkParticle, &ui32Size, nullptr)) return nullptr;
    BinStreamChunkScope scope(a_pStream, ui32Size);
    uint32_t aui32Words[kClassChunkSize / 4];
    if (!ReadValues(a_pStream, aui32Words, kClassChunkSize / 4)) return nullptr;
    uint32_t ui32TableId = aui32Words[1];
    if (!(a_pTable && a_pTable->m_ui32Id == ui32TableId) && !ParticleTableFindById(ui32TableId)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "class 0x%X names no loaded table 0x%X", aui32Words[0],
                      ui32TableId);
        return nullptr;
    }
    if (!a_pTable) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "class 0x%X without its table", aui32Words[0]);
        return nullptr;
    }
    // The class the emitter uses is always the one bound to the table just read.
    if (ParticleClass* pFound = ParticleClassFind(a_ui32Kind, aui32Words[0], a_pTable)) {
        ParticleClassAddRef(pFound);
        return pFound;
    }
    ParticleClass* pClass = ParticleClassCreate(a_ui32Kind, aui32Words[0], a_pTable);
    if (!pClass) BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, kChunkParticle, "no memory for a particle class");
    return pClass;
}

ParticleEmitter* EmitterStreamRead(void* a_pAtomic, BinStream* a_pStream, uint32_t a_ui32Version) {
    uint32_t aui32Words[kEmitterWords];
    if (!ReadValues(a_pStream, aui32Words, kEmitterWords)) return nullptr;
    ParticlePropertyTable* pParticleTable = nullptr;
    ParticlePropertyTable* pEmitterTable = nullptr;
    ParticleClass* pParticleClass = nullptr;
    ParticleClass* pEmitterClass = nullptr;
    bool bOk;
    // When the fifth word is set, the particle table, emitter table, particle class and emitter
    // class follow in this order. The chain stops at the first failure and leaves the later
    // pointers null.
    if (aui32Words[4]) {
        bOk = (pParticleTable = ParticleTableStreamRead(a_pStream, a_ui32Version)) != nullptr &&
              (pEmitterTable = ParticleTableStreamRead(a_pStream, a_ui32Version)) != nullptr &&
              (pParticleClass = ParticleClassStreamRead(a_pStream, PARTICLE_CLASS_PARTICLE, pParticleTable)) != nullptr &&
              (pEmitterClass = ParticleClassStreamRead(a_pStream, PARTICLE_CLASS_EMITTER, pEmitterTable)) != nullptr;
    } else {
        // Without chunks both classes must be loaded already. References are taken once both are
        // found, so a miss leaves none to undo.
        pEmitterClass = ParticleClassFind(PARTICLE_CLASS_EMITTER, aui32Words[0], nullptr);
        pParticleClass = ParticleClassFind(PARTICLE_CLASS_PARTICLE, aui32Words[2], nullptr);
        bOk = pEmitterClass && pParticleClass;
        if (bOk) {
            ParticleClassAddRef(pEmitterClass);
            ParticleClassAddRef(pParticleClass);
        } else {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunkParticle, "emitter class 0x%X or particle class 0x%X not loaded",
                          aui32Words[0], aui32Words[2]);
            // One class may have been found without a reference being taken. Null keeps the
            // release further down from dropping a reference that belongs to another holder.
            pEmitterClass = pParticleClass = nullptr;
        }
    }
    // The classes hold the tables now.
    ParticleTableRelease(pParticleTable);
    ParticleTableRelease(pEmitterTable);
    // With an emitter, the class references stay with it and are not released here. Without one
    // both are given back, and either may be null after a partial read.
    ParticleEmitter* pEmitter = bOk ? ParticleEmitterCreate(pEmitterClass, pParticleClass) : nullptr;
    if (!pEmitter) {
        if (bOk) BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, kChunkParticle, "no memory for an emitter");
        ParticleClassRelease(pEmitterClass);
        ParticleClassRelease(pParticleClass);
        return nullptr;
    }
    pEmitter->m_pAtomic = a_pAtomic;
    pEmitter->m_ui32Flags = aui32Words[1] | kParticleEmitterStreamed;
    pEmitter->m_ui32Word = aui32Words[3];
    if (!PropertiesRead(pEmitter, a_ui32Version, a_pStream)) {
        ParticleEmitterDestroy(pEmitter);
        return nullptr;
    }
    return pEmitter;
}

// Emitters gather in a local ring and move to the atomic after the last one is read, so a failure
// leaves the atomic's own ring as it was.
bool ParticleAtomicStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pAtomic, KitPluginData* a_pPlugins) {
    BinStreamChunkScope scope(a_pStream, a_ui32Size);
    uint32_t ui32Head;
    if (!ReadWord(a_pStream, &ui32Head)) return false;
    // The top byte is the version and the low 24 bits the count: 0x03000002 means version 3 with 2
    // emitters.
    uint32_t ui32Version = ui32Head >> 24;
    uint32_t ui32Count = ui32Head & 0xFFFFFF;
    // An emitter takes at least its five words, 20 bytes, so a count the data cannot hold is
    // refused before an emitter is built.
    if (!CountFits(a_pStream, ui32Count, kEmitterWords * 4, kParticlePluginId, "emitters")) return false;
    ParticleEmitterRing read;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        ParticleEmitter* pEmitter = EmitterStreamRead(a_pAtomic, a_pStream, ui32Version);
        if (!pEmitter) {
            ParticleRingClear(&read);
            return false;
        }
        ParticleRingAdd(&read, pEmitter);
    }
    if (!read.m_ui32Count) return true;
    ParticleEmitterRing* pRing = static_cast<ParticleEmitterRing*>(a_pPlugins->Get(kParticlePluginId));
    if (!pRing) {
        pRing = new (std::nothrow) ParticleEmitterRing();
        if (!pRing || !a_pPlugins->Set(kParticlePluginId, pRing, ParticleRingDestroy)) {
            // The plugin data did not take the ring, so it is still this function's to delete; if
            // the allocation failed, deleting null does nothing.
            delete pRing;
            ParticleRingClear(&read);
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, kParticlePluginId, "no room for the atomic's emitters");
            return false;
        }
    }
    ParticleRingMove(pRing, &read);
    return true;
}
