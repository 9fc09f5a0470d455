#pragma once
// A reference resolver that answers the objects a test or fuzz target maps reference
// words to (null for any other word), for records read without a loading manager, and
// the writer that turns the objects back into those words.
#include <cstdint>
#include <map>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CKStream.h"
#include "core/saving/CKSavingManager.h"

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

// References written back as the words a MapResolver maps to them (the null reference
// for an object it does not map), for records saved by a test.
class MapRefWriter : public CKSavingManager {
public:
    explicit MapRefWriter(const MapResolver& a_Resolver) : m_Resolver(a_Resolver) {}
    int32_t WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) override {
        int32_t i32Ref = -1;
        for (const auto& [i32Word, pObject] : m_Resolver.m_Objects)
            if (a_pObject && pObject == a_pObject) i32Ref = i32Word;
        a_pStream->WriteI32(i32Ref);
        return 4;
    }
    int32_t WriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count) override {
        for (uint32_t i = 0; i < a_ui32Count; ++i) WriteObjectRef(a_pStream, a_ppArray[i]);
        return static_cast<int32_t>(4 * a_ui32Count);
    }
    const MapResolver& m_Resolver;
};

}  // namespace testdata
