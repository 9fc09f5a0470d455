#pragma once
// A localisation manager loaded from a hand-built table of a_iLanguages languages with no
// texts of their own, so that every text object shows its own string.
#include <cstdint>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loc/CLocManager.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

inline bool LoadLanguages(CLocManager* a_pLoc, int a_iLanguages) {
    ByteWriter w;
    w.U16(uint16_t(a_iLanguages));
    for (int i = 0; i < 2 * a_iLanguages; ++i) w.I32(i % a_iLanguages);
    w.U32(0).U32(0);  // no text units, no identified units
    CKMemoryBuffer buffer;
    buffer.Attach(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    a_pLoc->Load(&stream, 3);
    stream.Close();
    return a_pLoc->IsLoaded();
}

}  // namespace testdata
