#pragma once
// enemies/interfaces: what the enemies call above them through.
//
// The object of a fight zone that the enemies of its target group carry between them and
// the heroes. An enemy asks to take it (message 2379), and passes it from one holder to
// another (message 2381); whoever implements the object answers who holds it.
#include <cstdint>

#include "core/objects/CKMessageRecord.h"

class CKObject;

class CKZoneTargetInterface {
public:
    // The kind of the zone target objects.
    static constexpr uint32_t kClassId = 3586;
    static constexpr uint16_t kMsgClaim = 2379;
    static constexpr uint16_t kMsgPass = 2381;

    virtual ~CKZoneTargetInterface() = default;
    // The enemy that holds the target now, or null.
    virtual CKObject* GetZoneTargetHolder() = 0;
};

// Message 2379: an enemy asks for the target, which it would carry at the node; the
// target sets the accept byte to 1 when it goes to the enemy.
struct CKZoneTargetClaim : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pEnemy;
    CKObject* m_pNode;
    uint8_t m_ui8Accepted = 0;

    CKZoneTargetClaim(CKObject* a_pEnemy, CKObject* a_pNode)
        : CKMessageRecord{&kType}, m_pEnemy(a_pEnemy), m_pNode(a_pNode) {}
};

// Message 2381: the target goes from one holder (an enemy) to another (an enemy or a hero).
struct CKZoneTargetPass : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pFrom;
    CKObject* m_pTo;

    CKZoneTargetPass(CKObject* a_pFrom, CKObject* a_pTo) : CKMessageRecord{&kType}, m_pFrom(a_pFrom), m_pTo(a_pTo) {}
};
