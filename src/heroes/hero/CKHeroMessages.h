#pragma once
// The messages a hero answers and sends, and the records that carry the parameters larger
// than a 4-byte value. A scripted action's slot can hold only a value or an object, so
// these records are taken only through MessageRecord: a plain slot is refused.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

class CKObject;

namespace hero_msg {
enum : uint16_t {
    SPECIFIC = 0x400,            // to the concrete hero
    AIM_POINT = 0x402,           // consumed
    IS_HERO = 0x403,             // the byte the parameter points at becomes 1
    GET_POSITION = 0x404,        // CKHeroPositionParam
    USE_REQUEST = 0x93e,         // CKHeroUseRequest
    USE_BEGIN = 0x93f,           // sent to the used object; the hero as CKObjectParam
    USE_END = 0x940,             // sent to the holder left; the hero as CKObjectParam
    LEAD_FROM = 0xc33,           // a 4-byte hero index: the lead comes from that hero
    LEAD_FROM_BLEND = 0xc34,
    LEAD_FROM_KEEP_CAMERA = 0xc35,
    LEAD_HERE = 0xc36,           // the lead comes from the group's leader
    LEAD_HERE_BLEND = 0xc37,
    LEAD_HERE_KEEP_CAMERA = 0xc38,
    TELEPORT = 0xc39,            // a placement object as CKObjectParam
    GO_TO = 0xc3a,               // followers: a placement object as CKObjectParam
    END_FOLLOW_TARGET = 0xc3b,
    TELEPORT_LEADER = 0xc3c,
    TELEPORT_FOLLOWER = 0xc3d,
    END_FOLLOW_TARGET_WAIT = 0xc41,
    PASS_LEAD = 0xc42,           // the leader hands the lead to the next hero that may take it
    FOLLOW_TARGET = 0xc43,       // followers: CKHeroFollowTargetParam
    CATCH_UP = 0xc44,
    LEAD_HERE_NOW = 0xc45,
    FREEZE = 0xc47,
    UNFREEZE = 0xc48,
    FOLLOW_TARGET_ORDER = 0xc49,  // followers: a placement object as CKObjectParam
    TARGET_ORDER = 0xc4a,         // followers: a placement object as CKObjectParam
    MARK_ON = 0xc4b,
    MARK_OFF = 0xc4c,
    FOLLOWER_HOLD_CHANGED = 0xc4d,  // sent to the holder of a hero that became a follower
    LEAD_HERE_CUT = 0xc4e,
    WAIT_ON = 0xc0b,
    WAIT_OFF = 0xc0c,
    HIT_INFO = 0x1304,           // CKHitInfo
};
}  // namespace hero_msg

// An object that offers itself to a hero for use, and the mode it would hold the hero in.
struct CKHeroUseRequest : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pObject;
    CKHeroInterface::EHoldMode m_eMode;

    CKHeroUseRequest(CKObject* a_pObject, CKHeroInterface::EHoldMode a_eMode)
        : CKMessageRecord{&kType}, m_pObject(a_pObject), m_eMode(a_eMode) {}
};

// Where a hero stands: the hero fills the three floats after the caller's own word.
struct CKHeroPositionParam : CKMessageRecord {
    static const CKMessageRecordType kType;
    uint32_t m_ui32Word;
    CVector3 m_Position;

    explicit CKHeroPositionParam(uint32_t a_ui32Word = 0)
        : CKMessageRecord{&kType}, m_ui32Word(a_ui32Word), m_Position{0.0f, 0.0f, 0.0f} {}
};

// A point for a follower to go to and the direction to face there.
struct CKHeroFollowTargetParam : CKMessageRecord {
    static const CKMessageRecordType kType;
    CVector3 m_Target;
    CVector3 m_Direction;

    CKHeroFollowTargetParam(const CVector3& a_Target, const CVector3& a_Direction)
        : CKMessageRecord{&kType}, m_Target(a_Target), m_Direction(a_Direction) {}
};

// Message 0x400 to a strike target: the target fills the point it is struck at, or names
// a hot spot there; the asking hero puts itself in the record.
struct CKHeroAimRecord : CKMessageRecord {
    static const CKMessageRecordType kType;
    uint8_t m_ui8Hit = 0;
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
    CKObject* m_pHotSpot = nullptr;
    CKObject* m_pHero = nullptr;

    explicit CKHeroAimRecord(CKObject* a_pHero = nullptr) : CKMessageRecord{&kType}, m_pHero(a_pHero) {}
};

// What an attacker tells its victim about a hit. The victim puts itself in the target
// before it asks (0x1304); the attacker fills the rest.
struct CKHitInfo : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pTarget = nullptr;
    CKObject* m_pAttacker = nullptr;
    float m_fForce = 0.0f;
    uint32_t m_ui32ValueA = 0;
    uint32_t m_ui32ValueB = 0;
    int32_t m_i32AttackType = 0;
    uint8_t m_ui8SubKind = 0;
    uint16_t m_ui16Points = 0;
    uint8_t m_ui8Powered = 0;

    explicit CKHitInfo(CKObject* a_pTarget = nullptr) : CKMessageRecord{&kType}, m_pTarget(a_pTarget) {}
};
