/*
 * Loads a shake's duration and accepts the record only with a channel count of zero. The members
 * are written after the last check, so a refused record leaves them as they were.
 */
#include "gameplay/CKQuakeCpnt.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/GraphicsLoadErrors.h"

K_REGISTER_CLASS(CKQuakeCpnt);

CKQuakeCpnt::CKQuakeCpnt() : m_fDuration(0.0f), m_ui32ChannelCount(0) {}

int CKQuakeCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds succeed without reading anything from the stream.
    if (a_iKind != 0) return 1;
    const float fDuration = a_pStream->ReadF32();
    const int32_t i32Channels = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "quake", "short read");
    if (i32Channels < 0) return RefuseRecord(a_pStream, "quake", "%d shake channels", i32Channels);
    if (i32Channels > 0)
        return RefuseRecord(a_pStream, "quake", "shake channels are not supported yet (%d sine-curve channels)",
                            i32Channels);
    m_fDuration = fDuration;
    m_ui32ChannelCount = 0;
    return 1;
}
