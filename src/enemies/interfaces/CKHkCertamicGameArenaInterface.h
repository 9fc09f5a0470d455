#pragma once
// enemies/interfaces: what the enemies call above them through: the arena contest game
// that scores the fight of an arena zone, and the rhythm devices of a rhythm zone. Their
// classes derive from these.
//
// The arena contest game, named by an arena zone's component: it scores for the side of
// the hero behind a blow.
#include <cstdint>

class CKObject;

class CKHkCertamicGameArenaInterface {
public:
    virtual ~CKHkCertamicGameArenaInterface() = default;
    // The hero's side beat an enemy of that type (0 to 4).
    virtual void OnEnemyBeaten(CKObject* a_pHero, uint8_t a_ui8EnemyType) = 0;
    // The hero's side hit an enemy, weighted by the hit kind; a_bDouble: the hero's hits
    // count double.
    virtual void OnEnemyHit(CKObject* a_pHero, uint8_t a_ui8HitKind, bool a_bDouble) = 0;
    // A thrown enemy struck its target: the hero's side's score multiplier rises.
    virtual void RaiseMultiplier(CKObject* a_pHero) = 0;
};
