/*
 * Fills the record from kind 7 data in the order video, level, value, and returns the video and
 * the value to their constructor defaults on a global reset.
 */
#include "core/structure/CKGameVideo.h"

#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameLevel.h"

K_REGISTER_CLASS(CKGameVideo);

CKGameVideo::CKGameVideo() : m_pGameLevel(nullptr), m_pVideo(nullptr), m_i32Value(-1) {}

int CKGameVideo::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_iKind != 7 || a_pStream->HasReadError()) return 1;
    StreamReadRef(a_pStream, &m_pVideo);
    StreamReadRef(a_pStream, &m_pGameLevel);
    m_i32Value = a_pStream->ReadI32();
    return 1;
}

// The level reference survives this reset, while the done bit is cleared.
void CKGameVideo::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_pVideo = nullptr;
    m_i32Value = -1;
    SetDoneBit(false);
}
