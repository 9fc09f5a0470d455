#pragma once
// The hero group that levels contain: the per-hero tables, the story and contest modes,
// the twister prompts and the story-mode aids.
#include "heroes/group/CKGrpY6HeroBase.h"

class CKGrpY6Hero : public CKGrpY6HeroBase {
    K_DECLARE_GROUP_CLASS(CKGrpY6Hero)
public:
    bool IsEventMode() override { return m_ui8Mode == 1; }
};
