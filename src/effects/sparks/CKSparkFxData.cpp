/*
 * Holds the tuning of a spark burst: its record, its texture and the placement it is played at.
 * Loading, the number check and saving run through SparkDataFields, so the order of most of the
 * record is written down once; the emission duration and the texture reference, which come first,
 * are handled apart. LoadFields changes the members only after the whole record has passed.
 * AfterLoad resets the placement, a play message overwrites it from a beacon, and the playing node
 * copies it at its start.
 */
#include "effects/sparks/CKSparkFxData.h"

#include <cmath>
#include <type_traits>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKSparkFxData);

namespace {

constexpr const char* kSparkDataRecord = "spark data";

// The fields after the texture reference, in file order.
struct SparkDataValues {
    // SaveFields fills this struct by position, so the members must keep the order of its
    // initialiser list. A new field needs a place here, in SparkDataFields and in the copies made
    // by LoadFields and SaveFields.
    uint8_t m_ui8Transparency;
    float m_fSpeed, m_fSpeedVariation;
    CVector3 m_vAcceleration, m_vAccelVariation;
    float m_fLife, m_fLifeVariation, m_fInterval, m_fIntervalVariation;
    uint8_t m_ui8BurstCount;
    CKSparkFxData::SSize m_vStartSize, m_vStartSizeVariation, m_vEndSize, m_vEndSizeVariation;
    CVector3 m_vDirection, m_vDirectionVariation;
    float m_fDrag, m_fDragVariation;
    CVector3 m_vEmitterSize;
    CColor m_cStartColourA, m_cStartColourB, m_cEndColourA, m_cEndColourB;
    uint16_t m_ui16SparkFlags;
};

// Visits every field of the values in file order: bytes, 16-bit words, floats and colours.
template <class Values, class Visit>
void SparkDataFields(Values& a_Values, Visit&& a_fVisit) {
    // Vectors are visited as three floats and sizes as two, so a visitor meets only plain numbers
    // and colours. In the file these fields take 144 bytes: 126 through the emitter size, 16 for
    // the four colours and 2 for the flags.
    auto vector = [&](auto& a_rVector) {
        a_fVisit(a_rVector.x);
        a_fVisit(a_rVector.y);
        a_fVisit(a_rVector.z);
    };
    auto size = [&](auto& a_rSize) {
        a_fVisit(a_rSize.m_fAlong);
        a_fVisit(a_rSize.m_fAcross);
    };
    a_fVisit(a_Values.m_ui8Transparency);
    a_fVisit(a_Values.m_fSpeed);
    a_fVisit(a_Values.m_fSpeedVariation);
    vector(a_Values.m_vAcceleration);
    vector(a_Values.m_vAccelVariation);
    a_fVisit(a_Values.m_fLife);
    a_fVisit(a_Values.m_fLifeVariation);
    a_fVisit(a_Values.m_fInterval);
    a_fVisit(a_Values.m_fIntervalVariation);
    a_fVisit(a_Values.m_ui8BurstCount);
    size(a_Values.m_vStartSize);
    size(a_Values.m_vStartSizeVariation);
    size(a_Values.m_vEndSize);
    size(a_Values.m_vEndSizeVariation);
    vector(a_Values.m_vDirection);
    vector(a_Values.m_vDirectionVariation);
    a_fVisit(a_Values.m_fDrag);
    a_fVisit(a_Values.m_fDragVariation);
    vector(a_Values.m_vEmitterSize);
    a_fVisit(a_Values.m_cStartColourA);
    a_fVisit(a_Values.m_cStartColourB);
    a_fVisit(a_Values.m_cEndColourA);
    a_fVisit(a_Values.m_cEndColourB);
    a_fVisit(a_Values.m_ui16SparkFlags);
}

// Bytes, words and colours cannot hold a NaN or an infinity, so only floats are tested; the parts
// of vectors and sizes arrive here as floats too.
template <class Values>
bool SparkDataAllFinite(Values& a_Values) {
    bool bFinite = true;
    SparkDataFields(a_Values, [&bFinite](const auto& a_rField) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a_rField)>, float>)
            bFinite = bFinite && std::isfinite(a_rField);
    });
    return bFinite;
}

// The beacon's rotation as matrix rows and its position; a rotation of (about) no length
// is none.
void SparkBeaconPlacement(const CKMarkerBeacon& a_Beacon, CMatrix* a_pOut) {
    const float* pfTurn = a_Beacon.m_afSecond;
    CQuaternion rotation{pfTurn[0], pfTurn[1], pfTurn[2], pfTurn[3]};
    const float fLengthSq =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // The bounds are on the squared length: (0, 0, 0, 1) gives 1 and is used, (0, 0, 0, 0.0005)
    // gives 0.00000025 and falls back to the identity. A NaN fails the comparison and falls back
    // as well.
    if (fLengthSq > 1e-6f && fLengthSq < 1e30f)
        rotation.ToMatrix(a_pOut);
    else
        a_pOut->SetIdentity();
    const CVector3 position{a_Beacon.m_afFirst[0], a_Beacon.m_afFirst[1], a_Beacon.m_afFirst[2]};
    // Set after the rotation, since SetIdentity would clear a position written earlier.
    MatrixSetPos(a_pOut, &position);
}

}  // namespace

CKSparkFxData::~CKSparkFxData() { Release(); }

void CKSparkFxData::FreePlacement() {
    if (m_pPlacement) CMatrix::Destroy(m_pPlacement);
    m_pPlacement = nullptr;
}

// Nulls each pointer it gives back, so the destructor can run this again after an earlier Release
// without freeing the placement or the texture twice.
void CKSparkFxData::Release() {
    FreePlacement();
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
    CKFxData::Release();
}

int CKSparkFxData::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        // An existing matrix is reset rather than replaced, so a second load does not lose the
        // first one.
        if (!m_pPlacement) m_pPlacement = CMatrix::Create();
        if (m_pPlacement) m_pPlacement->SetIdentity();
    }
    return CKFxData::AfterLoad(a_iKind);
}

// The base handles each message first, and for a play message its result is combined with this
// one's. The beacon's placement must be written before PlaySelf, since the node copies it when it
// starts; if no matrix could be made, the node starts at the identity.
int CKSparkFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message != kMsgPlay) return iBase;
    CKObject* pObject = ObjectParam(a_pParam);
    if (!pObject || !pObject->IsKindOf(CKMarkerBeacon::kClassId)) return CombineMessageResults(iBase, 0);
    if (!m_pPlacement) m_pPlacement = CMatrix::Create();
    if (m_pPlacement) SparkBeaconPlacement(*static_cast<const CKMarkerBeacon*>(pObject), m_pPlacement);
    return CombineMessageResults(iBase, PlaySelf());
}

bool CKSparkFxData::LoadFields(CKStream* a_pStream) {
    const float fEmitDuration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kSparkDataRecord, "the record ends before its emission duration");
        return false;
    }
    // This function holds the new texture's use until the member takes it over, so a way out
    // before that has to give it back.
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    SparkDataValues values{};
    // The branch is chosen by the field's type at compile time. The last one takes whatever is
    // left as a float, so a field of a new type needs its own branch here and in SaveFields.
    SparkDataFields(values, [a_pStream](auto& a_rField) {
        using Field = std::decay_t<decltype(a_rField)>;
        if constexpr (std::is_same_v<Field, uint8_t>)
            a_rField = a_pStream->ReadU8();
        else if constexpr (std::is_same_v<Field, uint16_t>)
            a_rField = a_pStream->ReadU16();
        else if constexpr (std::is_same_v<Field, CColor>)
            a_pStream->ReadExact(&a_rField, 4);
        else
            a_rField = a_pStream->ReadF32();
    });
    const char* szFault = nullptr;
    if (a_pStream->HasReadError())
        szFault = "the record ends inside its fields";
    else if (!std::isfinite(fEmitDuration) || !SparkDataAllFinite(values))
        szFault = "a value that is no number";
    if (szFault) {
        if (pTexture) KitTextureDestroy(pTexture);
        RefuseRecord(a_pStream, kSparkDataRecord, "%s", szFault);
        return false;
    }
    // The new use was taken before the old one is dropped, so a reload that names the same texture
    // does not free it in between.
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = pTexture;
    m_fEmitDuration = fEmitDuration;
    m_ui8Transparency = values.m_ui8Transparency;
    m_fSpeed = values.m_fSpeed;
    m_fSpeedVariation = values.m_fSpeedVariation;
    m_vAcceleration = values.m_vAcceleration;
    m_vAccelVariation = values.m_vAccelVariation;
    m_fLife = values.m_fLife;
    m_fLifeVariation = values.m_fLifeVariation;
    m_fInterval = values.m_fInterval;
    m_fIntervalVariation = values.m_fIntervalVariation;
    m_ui8BurstCount = values.m_ui8BurstCount;
    m_vStartSize = values.m_vStartSize;
    m_vStartSizeVariation = values.m_vStartSizeVariation;
    m_vEndSize = values.m_vEndSize;
    m_vEndSizeVariation = values.m_vEndSizeVariation;
    m_vDirection = values.m_vDirection;
    m_vDirectionVariation = values.m_vDirectionVariation;
    m_fDrag = values.m_fDrag;
    m_fDragVariation = values.m_fDragVariation;
    m_vEmitterSize = values.m_vEmitterSize;
    m_cStartColourA = values.m_cStartColourA;
    m_cStartColourB = values.m_cStartColourB;
    m_cEndColourA = values.m_cEndColourA;
    m_cEndColourB = values.m_cEndColourB;
    m_ui16SparkFlags = values.m_ui16SparkFlags;
    return true;
}

void CKSparkFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_fEmitDuration);
    WriteTextureReference(a_pStream, m_pTexture);
    SparkDataValues values{m_ui8Transparency, m_fSpeed,           m_fSpeedVariation, m_vAcceleration,
                           m_vAccelVariation, m_fLife,            m_fLifeVariation,  m_fInterval,
                           m_fIntervalVariation, m_ui8BurstCount, m_vStartSize,      m_vStartSizeVariation,
                           m_vEndSize,        m_vEndSizeVariation, m_vDirection,     m_vDirectionVariation,
                           m_fDrag,           m_fDragVariation,   m_vEmitterSize,    m_cStartColourA,
                           m_cStartColourB,   m_cEndColourA,      m_cEndColourB,     m_ui16SparkFlags};
    SparkDataFields(values, [a_pStream](const auto& a_rField) {
        using Field = std::decay_t<decltype(a_rField)>;
        if constexpr (std::is_same_v<Field, uint8_t>)
            a_pStream->WriteU8(a_rField);
        else if constexpr (std::is_same_v<Field, uint16_t>)
            a_pStream->WriteU16(a_rField);
        else if constexpr (std::is_same_v<Field, CColor>)
            a_pStream->Write(&a_rField, 4);
        else
            a_pStream->WriteF32(a_rField);
    });
}
