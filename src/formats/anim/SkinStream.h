#pragma once
// The skin plugin (0x116): its chunk in a geometry's extension (read and written), the old
// form in an atomic's (read only), and the choice of a skinned atomic's pipeline.
#include <cstdint>

struct BinStream;

// The plugin routines, given (stream, chunk size, object) by the extension chunk readers.
bool SkinGeometryStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pGeometry);
int32_t SkinGeometryStreamSize(const void* a_pGeometry);
bool SkinGeometryStreamWrite(BinStream* a_pStream, uint32_t a_ui32Size, const void* a_pGeometry);
bool SkinAtomicStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pAtomic);
// After an atomic's extension and for its right-to-render data: the skin pipelines.
bool SkinAtomicAfterRead(void* a_pAtomic);
bool SkinAtomicRights(void* a_pAtomic, uint32_t a_ui32Data);
void KitAttachSkinPlugin();
