#pragma once
// The effect service's level record, and the prefixes of the effect node and effect data
// records, as their loaders read them. Counts may be set to lie, to build damaged records.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// One pool: the nodes of one class that play one variant.
struct FxVariantSpec {
    uint8_t variant = 0;
    std::vector<int32_t> nodes;
    int64_t nodeCount = -1;  // written instead of the real count when not negative
};

// The pools of one node class.
struct FxClassSpec {
    int32_t classId = 0;
    std::vector<FxVariantSpec> variants;
    int64_t variantCount = -1;
};

struct FxServiceSpec {
    std::vector<FxClassSpec> classes;
    int64_t classCount = -1;
    std::vector<int32_t> particleCpnts;
    int64_t particleCpntCount = -1;
    std::vector<int32_t> globals;
    int64_t globalCount = -1;
};

// Class entry count; per entry its variant count, its variants (node count, variant, node
// references) and then its class identifier; the particle components (32-bit count); the
// global nodes (8-bit count).
inline Record FxServiceRecord(FxServiceSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.classCount, a_Spec.classes.size())));
        for (const FxClassSpec& entry : a_Spec.classes) {
            out.U8(static_cast<uint8_t>(CountOrReal(entry.variantCount, entry.variants.size())));
            for (const FxVariantSpec& variant : entry.variants) {
                out.U8(static_cast<uint8_t>(CountOrReal(variant.nodeCount, variant.nodes.size())));
                out.U8(variant.variant);
                for (int32_t ref : variant.nodes) out.Ref(ref);
            }
            out.I32(entry.classId);
        }
        out.U32(CountOrReal(a_Spec.particleCpntCount, a_Spec.particleCpnts.size()));
        for (int32_t ref : a_Spec.particleCpnts) out.Ref(ref);
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.globalCount, a_Spec.globals.size())));
        for (int32_t ref : a_Spec.globals) out.Ref(ref);
    };
}

// What a writer puts where the effect data record's tag stands.
constexpr uint32_t kFxDataTag = 0x02A4CA65;

// The effect data prefix: the tag word and the variant byte (the class's fields follow).
inline void WriteFxDataPrefix(ByteWriter& out, uint8_t a_ui8Variant, uint32_t a_ui32Tag = kFxDataTag) {
    out.U32(a_ui32Tag).U8(a_ui8Variant);
}

// The effect node prefix: the reference of its scene node or 2D object.
inline void WriteFxNodePrefix(ByteWriter& out, int32_t a_i32Node) { out.Ref(a_i32Node); }

// The particles accessor's record: its component's reference.
inline Record FxParticlesAccessorRecord(int32_t a_i32Cpnt) {
    return [=](ByteWriter& out) { out.Ref(a_i32Cpnt); };
}

}  // namespace testdata
