#pragma once
// A reference reader for records built in tests and fuzzers: references are indexes into
// a table of objects.
#include <cstdint>
#include <vector>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"

namespace testdata {

// References are indices into a table; -1 names nothing, anything else is refused as the
// loader refuses a reference that names no object.
class TableResolver : public CKReferenceResolver {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2040; }
    int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) override {
        *a_ppOut = nullptr;
        int32_t i32Ref = a_pStream->ReadI32();
        if (a_pStream->HasReadError() || i32Ref == -1) return 4;
        if (i32Ref < 0 || static_cast<size_t>(i32Ref) >= m_Objects.size()) {
            a_pStream->SetReadError();
            return 4;
        }
        *a_ppOut = m_Objects[static_cast<size_t>(i32Ref)];
        return 4;
    }
    int32_t ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) override {
        for (uint32_t i = 0; i < a_ui32Count; ++i) ReadObjectRef(a_pStream, &a_ppArray[i]);
        return static_cast<int32_t>(4 * a_ui32Count);
    }
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override {
        char szName[32];
        *a_ppTexture = nullptr;
        return a_pStream->ReadString(szName, sizeof(szName));
    }

    std::vector<CKObject*> m_Objects;
};

}  // namespace testdata
