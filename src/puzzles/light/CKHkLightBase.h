#pragma once
// puzzles/light: the light puzzle. Rays cast a straight beam along their node's up axis and
// light the nearest registered target on it; mirrors switch on rays of their own when the
// light has rested on them long enough, receptacles light up their stages and fire their
// lists. The shared component keeps the targets, the pool of fog-box shafts and the aim
// marker.
//
// The base of every light hook: the common record, the light flags, the arriving light
// and the two queries scripts ask.
#include <cstdint>

#include "collision/grounds/CCollisionHit.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzleLookups.h"
#include "puzzles/PuzzlesClassIds.h"

struct CMatrix;
class CKLightMecaCpnt;
class CKSound;
class CKSoundDictionaryID;
class CNode;
class CSGHotSpot;

// The parameter of the light contact message: what happened to the light, and the hook
// that sends it.
struct CKLightContact : CKMessageRecord {
    static const CKMessageRecordType kType;
    enum EKind : uint8_t { ARRIVED = 0, LEFT = 1, FORCED = 2 };
    uint8_t m_ui8Kind;
    CKObject* m_pSender;

    CKLightContact(uint8_t a_ui8Kind, CKObject* a_pSender)
        : CKMessageRecord{&kType}, m_ui8Kind(a_ui8Kind), m_pSender(a_pSender) {}
};

// The parameter of the reach message a ray sends its source: the hot spot it reaches, or
// none when it lost its target.
struct CKLightReach : CKMessageRecord {
    static const CKMessageRecordType kType;
    const CVector3* m_pPoint;

    explicit CKLightReach(const CVector3* a_pPoint) : CKMessageRecord{&kType}, m_pPoint(a_pPoint) {}
};

constexpr float kLightDegreesPerRadian = 57.29578f;
constexpr float kLightRadiansPerDegree = 0.01745329f;

class CKHkLightBase : public CKHook {
    K_DECLARE_ABSTRACT_CLASS(CKHkLightBase, CKHook)
public:
    // m_ui8LightFlags.
    static constexpr uint8_t kTarget = 0x02;
    static constexpr uint8_t kKeepBeamShown = 0x04;
    static constexpr uint8_t kEmitting = 0x08;
    static constexpr uint8_t kActivated = 0x10;
    static constexpr uint8_t kStaysActivated = 0x20;
    static constexpr uint8_t kNoBeam = 0x40;

    enum EMessage : uint16_t {
        MSG_LIGHT_CONTACT = 0x0996,
        MSG_LIGHT_REACH = 0x0997,
        MSG_LIGHT_ON = 0x0998,
        MSG_LIGHT_OFF = 0x0999,
    };
    // Answers to the contact message beyond consumed (0) and not accepted (1).
    static constexpr int kBothRaysBusy = 3;
    enum EQuery : uint32_t { QUERY_EMITTING = 156, QUERY_ACTIVATED = 157 };

    // Kind 0: the hook record, then the light record; other kinds the hook record alone.
    // A short record, a reference of the wrong kind or numbers the light cannot use is
    // refused with the hook as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    int HandleMessage(uint16_t, void*) override { return 1; }
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void PlaceFromState() override { ResetLight(); }
    void OnActivate() override;
    void OnDeactivate() override;

    // Light began arriving at this time (the frame's running time).
    virtual void ReceiveLight(float a_fTime);

    void ResetLight();
    // Casts the node's beam against the grounds and walls; answers the free length and
    // leaves the end point in m_vLightEnd.
    float CastLight();

    bool Has(uint8_t a_ui8Bits) const { return (m_ui8LightFlags & a_ui8Bits) != 0; }
    void SetLightFlag(uint8_t a_ui8Bits, bool a_bOn) {
        m_ui8LightFlags = a_bOn ? uint8_t(m_ui8LightFlags | a_ui8Bits) : uint8_t(m_ui8LightFlags & ~a_ui8Bits);
    }
    bool IsEmitting() const { return Has(kEmitting); }
    bool IsActivated() const { return Has(kActivated); }
    // The hot spot's world position; the origin without a hot spot.
    CVector3 HotSpotPosition() const;
    // Where the node's beam starts and where it points (unit); false without a node.
    bool BeamOrigin(CVector3* a_pOrigin, CVector3* a_pUp) const;
    // Sends the contact message to the hook.
    static int SendContact(CKObject* a_pTo, uint8_t a_ui8Kind, CKObject* a_pSender);
    // The shared lookups under the names the light hooks use.
    static constexpr auto ListSound = &PuzzleListSound;
    static constexpr auto WorldMatrix = &PuzzleWorldMatrix;

    uint8_t m_ui8LightFlags = 0;
    float m_fBeamWidth = 0.0f;
    float m_fCaptureRadius = 0.0f;
    float m_fRange = 0.0f;
    float m_fLightDelay = 0.0f;
    CSGHotSpot* m_pHotSpot = nullptr;
    CSGHotSpot* m_pEmitHotSpot = nullptr;
    CKLightMecaCpnt* m_pLightCpnt = nullptr;
    CKHkLightBase* m_pSource = nullptr;
    CKEventList m_OnActivated;
    CKEventList m_OnDeactivated;
    CVector3 m_vLightEnd{0.0f, 0.0f, 0.0f};
    float m_fLightStart = 0.0f;
    uint8_t m_bLightArriving = 0;
    CCollisionHit m_RayHit{};
    float m_fWallFraction = 0.0f;
    uint8_t m_bRayHit = 0;
    uint8_t m_bWallHit = 0;

protected:
    // The light record as read, and the hook's fields as they stood before: a subclass reads
    // its own part after it and takes both only when the whole record holds.
    struct SLightRecord {
        explicit SLightRecord(const CKHkLightBase* a_pHook);
        void Take(CKHkLightBase* a_pHook) const;
        // Puts the hook's fields back and reports the record; answers the refusal code.
        int Refuse(CKHkLightBase* a_pHook, CKStream* a_pStream, const char* a_szRecord, const char* a_szWhat) const;

        CKHook::SHookFields m_Hook;
        uint8_t m_ui8Flags;
        float m_fBeamWidth, m_fCaptureRadius, m_fRange, m_fLightDelay;
        CSGHotSpot* m_pHotSpot;
        CSGHotSpot* m_pEmitHotSpot;
        CKLightMecaCpnt* m_pLightCpnt;
        CKHkLightBase* m_pSource;
        CKEventList m_OnActivated, m_OnDeactivated;
    };
    // The hook record and the light record (kind 0). False when the record was refused or
    // cut short; *a_piResult is then what Load answers.
    bool ReadLightRecord(CKStream* a_pStream, const char* a_szRecord, SLightRecord* a_pOut, int* a_piResult);
};

// Casts the segment against the grounds (list mask 1) and the walls (gathering): true when
// either is met; the fraction of the segment that is free, the ground hit and whether a wall
// was met are written.
bool LightSegmentBlocked(const CVector3& a_From, const CVector3& a_Delta, CCollisionHit* a_pHit, float* a_pfFraction,
                         bool* a_pbWall);
