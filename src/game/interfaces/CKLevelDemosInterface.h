#pragma once
// The interfaces through which the game calls up to the libraries above it.
//
// The level's demonstrations: what a sample game shows in play until the game's own flow
// plays its levels. The game manager makes one set when it is made and runs it with
// play; the sample library above the game implements them and fills the slot below.
// With the slot empty there are none, and play goes on without them.
#include "core/memory/CKHeapObject.h"

class CKLevel;
class CKObject;
class CKTimer;
struct CVector3;

class CKLevelDemosInterface : public CKHeapObject {
public:
    virtual ~CKLevelDemosInterface() = default;

    // A level begins: everything starts over.
    virtual void Reset(CKLevel* a_pLevel) = 0;
    // One frame of the running level.
    virtual void Update(CKTimer* a_pFrame, CKLevel* a_pLevel) = 0;
    // Where the camera target stands while the level has no leading hero.
    virtual const CVector3* GetCameraTarget() const = 0;
};

// The slot: what makes one set of demonstrations (null while no library fills it).
using LevelDemosMaker = CKLevelDemosInterface* (*)();
LevelDemosMaker GetLevelDemosMaker();
void SetLevelDemosMaker(LevelDemosMaker a_pMaker);
