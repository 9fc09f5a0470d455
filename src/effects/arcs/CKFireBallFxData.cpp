/*
 * Reads and writes six floats in one fixed order, V speed before U speed. Loading gathers them in
 * a local array and copies them to the members once every check has passed, so a refused record
 * leaves the members as they were.
 */
#include "effects/arcs/CKFireBallFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKFireBallFxData);

bool CKFireBallFxData::LoadFields(CKStream* a_pStream) {
    float afValues[6];
    for (float& f : afValues) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "fire ball effect", "the record ends inside its fields");
        return false;
    }
    for (float f : afValues)
        if (!std::isfinite(f)) {
            RefuseRecord(a_pStream, "fire ball effect", "a value that is no number");
            return false;
        }
    // A speed of 0 passes and leaves the opacity where it stands. Width and height may be any
    // finite number, 0 and negatives included.
    if (afValues[4] < 0.0f || afValues[5] < 0.0f) {
        RefuseRecord(a_pStream, "fire ball effect", "a fade speed below 0");
        return false;
    }
    m_fVSpeed = afValues[0];
    m_fUSpeed = afValues[1];
    m_fWidth = afValues[2];
    m_fHeight = afValues[3];
    m_fFadeInSpeed = afValues[4];
    m_fFadeOutSpeed = afValues[5];
    return true;
}

void CKFireBallFxData::SaveFields(CKStream* a_pStream) {
    for (float f : {m_fVSpeed, m_fUSpeed, m_fWidth, m_fHeight, m_fFadeInSpeed, m_fFadeOutSpeed}) a_pStream->WriteF32(f);
}
