#pragma once
// A video of a level, for whether the player has seen it.
#include "core/objects/CKIdentifiedObject.h"

class CKGameLevel;

class CKGameVideo : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameVideo, CKIdentifiedObject)
public:
    CKGameVideo();

    // Kind 7: video, game level, value.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void ResetGlobalPart() override;

    CKGameLevel* m_pGameLevel;
    CKObject* m_pVideo;
    int32_t m_i32Value;
};
