#pragma once
// Material chunks (0x7) and material lists (0x8) of a geometry.
#include <cstdint>

struct BinStream;
struct KitMaterial;
struct KitMaterialList;

// Reads a material whose chunk header the caller found. A texture that no loaded
// dictionary holds leaves the material untextured (its name is kept).
KitMaterial* MaterialStreamRead(BinStream* a_pStream);
// Reads a material list whose chunk header the caller found into a_pList (emptied first).
// A failure leaves the list empty.
KitMaterialList* MaterialListStreamRead(BinStream* a_pStream, KitMaterialList* a_pList);
