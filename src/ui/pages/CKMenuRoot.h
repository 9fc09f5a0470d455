#pragma once
// The root of every page. For now it declares only what the game manager calls; the
// pages' own movie, visibility and opening come with the interface movies.
#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKMenuRoot : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKMenuRoot, CKObject)
public:
    // A page in transition holds its movie while something else (the menu video, a
    // suspended game loop) has the screen; a_bStopVideo also stops the menu video.
    virtual void BeginTransition(bool a_bStopVideo) { (void)a_bStopVideo; }
    virtual void EndTransition() {}
};
