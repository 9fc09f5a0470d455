#pragma once
// A reference resolver that answers the objects a test or fuzz target maps reference
// words to (null for any other word), for records read without a loading manager.
#include <cstdint>
#include <map>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CKStream.h"

namespace testdata {

class MapResolver : public CKReferenceResolver {
    K_DECLARE_CLASS_WITH(MapResolver, CKReferenceResolver, CKClassIdentity::Concrete(12, 2090, "MapResolver"))
public:
    std::map<int32_t, CKObject*> m_Objects;

    int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) override {
        auto it = m_Objects.find(a_pStream->ReadI32());
        *a_ppOut = it == m_Objects.end() ? nullptr : it->second;
        return 4;
    }
    int32_t ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) override {
        for (uint32_t i = 0; i < a_ui32Count; ++i) ReadObjectRef(a_pStream, &a_ppArray[i]);
        return static_cast<int32_t>(4 * a_ui32Count);
    }
    // No texture names are mapped.
    int32_t ReadTextureRef(CKStream*, void** a_ppTexture) override {
        *a_ppTexture = nullptr;
        return 0;
    }
};

}  // namespace testdata
