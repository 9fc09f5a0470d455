#pragma once
// Readers of the particle plugins' data: the emitters an atomic's extension carries under
// plugin 0x130, each with its property tables and classes embedded as 0x25 chunks.
#include <cstdint>

struct BinStream;
struct KitPluginData;
struct ParticleClass;
struct ParticleEmitter;
struct ParticlePropertyTable;

constexpr uint32_t kChunkParticle = 0x25;
constexpr uint32_t kParticleStreamVersion = 3;
// Bounds on what a file may declare for one table.
constexpr uint32_t kParticleMaxProperties = 256;
constexpr uint32_t kParticleMaxDataSize = 64 * 1024;

// Table chunk (0x25, found here): shared with an equal listed table or listed new; the
// caller gets one reference. Sizes read under a stream version below 3 are brought to the
// current layout first.
ParticlePropertyTable* ParticleTableStreamRead(BinStream* a_pStream, uint32_t a_ui32Version = kParticleStreamVersion);
// Class chunk (0x25, found here) of one kind, bound to a_pTable (the table just read);
// its table identifier must name a listed table. The caller gets one reference.
ParticleClass* ParticleClassStreamRead(BinStream* a_pStream, uint32_t a_ui32Kind, ParticlePropertyTable* a_pTable);
// One emitter record and its properties; not yet in any ring.
ParticleEmitter* EmitterStreamRead(void* a_pAtomic, BinStream* a_pStream, uint32_t a_ui32Version = kParticleStreamVersion);
// The plugin data of an atomic (a_ui32Size bytes): the emitters join the ring in the
// atomic's plugin slots; on failure none of them does.
bool ParticleAtomicStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pAtomic, KitPluginData* a_pPlugins);

// Attaches the particle plugin to atomics.
void KitAttachParticlePlugins();
