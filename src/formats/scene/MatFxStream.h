#pragma once
// The material-effects plugin (0x120): its chunk in a material's extension (the effect
// type and two slots of fields, with texture chunks inside) and in an atomic's (the
// enabled flag).
#include <cstdint>

struct BinStream;

// The plugin routines, given (stream, chunk size, object) by the extension chunk readers.
bool MatFxMaterialStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pMaterial);
int32_t MatFxMaterialStreamSize(const void* a_pMaterial);
bool MatFxMaterialStreamWrite(BinStream* a_pStream, uint32_t a_ui32Size, const void* a_pMaterial);
bool MatFxAtomicStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pAtomic);
int32_t MatFxAtomicStreamSize(const void* a_pAtomic);
bool MatFxAtomicStreamWrite(BinStream* a_pStream, uint32_t a_ui32Size, const void* a_pAtomic);
void KitAttachMatFxPlugin();
