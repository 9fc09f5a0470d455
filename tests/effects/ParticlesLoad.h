#pragma once
// Loads one record from bytes through a table of objects (references are its indexes).
#include <cstring>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKObject.h"
#include "support/graphics/TableResolver.h"
#include "writers/platform/ByteWriter.h"

namespace particlestest {

// Answers whether the stream held together (no short read, nothing refused).
inline bool LoadFrom(CKObject* a_pObject, const testdata::Record& a_Record, const std::vector<CKObject*>& a_Table = {},
                     int a_iKind = 0) {
    testdata::ByteWriter out;
    a_Record(out);
    CKMemoryBuffer buffer;
    if (!buffer.Create(static_cast<uint32_t>(out.bytes.size()) + 16, 64)) return false;
    std::memcpy(buffer.GetData(), out.bytes.data(), out.bytes.size());
    buffer.SetSize(static_cast<uint32_t>(out.bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    testdata::TableResolver resolver;
    resolver.m_Objects = a_Table;
    stream.SetReferenceResolver(&resolver);
    a_pObject->Load(&stream, a_iKind);
    const bool bOk = !stream.HasReadError();
    stream.Close();
    return bOk;
}

}  // namespace particlestest
