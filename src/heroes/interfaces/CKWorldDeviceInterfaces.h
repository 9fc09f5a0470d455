#pragma once
// heroes/interfaces: the world devices the heroes call above them through. The enemy
// target (CKHkEnemyTarget) ranks itself for a hero that aims, the rhythm device
// (CKHkY6DDR) is told whether the two players' heroes stand apart. Their classes derive
// from these.
#include <cstdint>

class CKGameManagerInterface;
class CKObject;
struct CVector3;

class CKEnemyTargetRankInterface {
public:
    virtual ~CKEnemyTargetRankInterface() = default;
    // 1 or more when the hero, standing at the position, may aim at it (higher ranks
    // first); 0 otherwise.
    virtual int32_t Rank(CKObject* a_pHero, const CVector3* a_pHeroPosition) = 0;
};

class CKRhythmDeviceInterface {
public:
    virtual ~CKRhythmDeviceInterface() = default;
    // The separated byte: 1 while the heroes stand apart, 0 when they do not.
    virtual void SetSeparated(uint8_t a_ui8Separated) = 0;
};

// The object's enemy-target face, or null.
CKEnemyTargetRankInterface* AsEnemyTarget(CKObject* a_pObject);
// The rhythm device the game manager holds, null without one; without an argument that
// of the directory's game manager.
CKRhythmDeviceInterface* GetRhythmDeviceInterface(CKGameManagerInterface* a_pGame);
CKRhythmDeviceInterface* GetRhythmDeviceInterface();
