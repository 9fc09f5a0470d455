/*
 * Stores the settings of a screen flash and turns the play message into a playing effect.
 * LoadFields reads a record into local values, checks them and then copies them to the members,
 * while SaveFields writes the members in the same order, so the two must change together. The
 * texture is held through a CKFxTextureRef, which owns one use of it until Release.
 * CKFlashNode2dFx reads the members while it runs.
 */
#include "effects/screen/CKFlashFxData.h"

#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKFlashFxData);

namespace {

constexpr const char* kFlashDataRecord = "flash effect";

void FlashReadPair(CKStream* a_pStream, float a_af[2]) {
    a_af[0] = a_pStream->ReadF32();
    a_af[1] = a_pStream->ReadF32();
}

void FlashWritePair(CKStream* a_pStream, const float a_af[2]) {
    a_pStream->WriteF32(a_af[0]);
    a_pStream->WriteF32(a_af[1]);
}

// The fields besides the texture, read aside so that a refused record keeps the old ones.
struct FlashValues {
    // The order here is the order in the record: LoadFields fills both arrays front to back and
    // later picks the values out by index.
    float m_af32Phases[5];  // fade in, its speed, hold time, fade away, its speed
    float m_avGeometry[5][2];  // start and end size, start and end position, size speed
    CColor m_col;
    uint8_t m_ui8BlendMode;
    float m_f32PosSpeed, m_f32SpinSpeed, m_f32StartAngle;
    uint32_t m_ui32Reserved;
    uint8_t m_aui8Masks[3];  // spin, size, move
    float m_vJitter[2];
};

}  // namespace

void CKFlashFxData::Release() { m_Texture.Release(); }

// The base class sees each message first. For the play message its answer is combined with that of
// PlaySelf; for other messages it is returned unchanged.
int CKFlashFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message != kMsgPlay) return iBase;
    return CombineMessageResults(iBase, PlaySelf());
}

// Members are assigned only after the last check, so each return of false leaves the old settings
// whole.
bool CKFlashFxData::LoadFields(CKStream* a_pStream) {
    FlashValues v{};
    for (float& f : v.m_af32Phases) f = a_pStream->ReadF32();
    for (float(&pair)[2] : v.m_avGeometry) FlashReadPair(a_pStream, pair);
    // Checked before the texture name is read, so that a record ending early is reported for its
    // phases and sizes and not for its name.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kFlashDataRecord, "the record ends inside its phases and sizes");
        return false;
    }
    // A local reference: if a later check refuses the record, its destructor gives back the
    // texture that Read may have taken.
    CKFxTextureRef texture;
    if (!texture.Read(a_pStream, kFlashDataRecord)) return false;
    v.m_col.r = a_pStream->ReadU8();
    v.m_col.g = a_pStream->ReadU8();
    v.m_col.b = a_pStream->ReadU8();
    v.m_col.a = a_pStream->ReadU8();
    v.m_ui8BlendMode = a_pStream->ReadU8();
    v.m_f32PosSpeed = a_pStream->ReadF32();
    v.m_f32SpinSpeed = a_pStream->ReadF32();
    v.m_f32StartAngle = a_pStream->ReadF32();
    v.m_ui32Reserved = a_pStream->ReadU32();
    for (uint8_t& ui8Mask : v.m_aui8Masks) ui8Mask = a_pStream->ReadU8();
    FlashReadPair(a_pStream, v.m_vJitter);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kFlashDataRecord, "the record ends after its texture name");
        return false;
    }
    // The largest accepted mode is kMaxBlendMode itself, so 3 loads and 4 is refused.
    if (v.m_ui8BlendMode > kMaxBlendMode) {
        RefuseRecord(a_pStream, kFlashDataRecord, "blend mode %u is not one of 0 to %u", v.m_ui8BlendMode, kMaxBlendMode);
        return false;
    }
    m_f32FadeIn = v.m_af32Phases[0];
    m_f32FadeInSpeed = v.m_af32Phases[1];
    m_f32HoldTime = v.m_af32Phases[2];
    m_f32FadeAway = v.m_af32Phases[3];
    m_f32FadeAwaySpeed = v.m_af32Phases[4];
    // The targets stand in the record's order of pairs: index 3, for example, goes to m_vEndPos. A
    // new pair needs its place here, in FlashValues and in SaveFields.
    float(*const apTargets[5])[2] = {&m_vStartSize, &m_vEndSize, &m_vStartPos, &m_vEndPos, &m_vSizeSpeed};
    for (int i = 0; i < 5; ++i) {
        (*apTargets[i])[0] = v.m_avGeometry[i][0];
        (*apTargets[i])[1] = v.m_avGeometry[i][1];
    }
    // Moves the texture's use to the member and empties the local, whose destructor then has
    // nothing to give back.
    m_Texture.Take(texture);
    m_col = v.m_col;
    m_ui8BlendMode = v.m_ui8BlendMode;
    m_f32PosSpeed = v.m_f32PosSpeed;
    m_f32SpinSpeed = v.m_f32SpinSpeed;
    m_f32StartAngle = v.m_f32StartAngle;
    m_ui32Reserved = v.m_ui32Reserved;
    m_ui8SpinPhases = v.m_aui8Masks[0];
    m_ui8SizePhases = v.m_aui8Masks[1];
    m_ui8MovePhases = v.m_aui8Masks[2];
    m_vJitter[0] = v.m_vJitter[0];
    m_vJitter[1] = v.m_vJitter[1];
    return true;
}

// The order and widths must match LoadFields. The reserved value is written back as it was read.
void CKFlashFxData::SaveFields(CKStream* a_pStream) {
    for (float f : {m_f32FadeIn, m_f32FadeInSpeed, m_f32HoldTime, m_f32FadeAway, m_f32FadeAwaySpeed})
        a_pStream->WriteF32(f);
    for (const float* pPair : {m_vStartSize, m_vEndSize, m_vStartPos, m_vEndPos, m_vSizeSpeed})
        FlashWritePair(a_pStream, pPair);
    m_Texture.Write(a_pStream);
    a_pStream->WriteU8(m_col.r);
    a_pStream->WriteU8(m_col.g);
    a_pStream->WriteU8(m_col.b);
    a_pStream->WriteU8(m_col.a);
    a_pStream->WriteU8(m_ui8BlendMode);
    a_pStream->WriteF32(m_f32PosSpeed);
    a_pStream->WriteF32(m_f32SpinSpeed);
    a_pStream->WriteF32(m_f32StartAngle);
    a_pStream->WriteU32(m_ui32Reserved);
    a_pStream->WriteU8(m_ui8SpinPhases);
    a_pStream->WriteU8(m_ui8SizePhases);
    a_pStream->WriteU8(m_ui8MovePhases);
    FlashWritePair(a_pStream, m_vJitter);
}
