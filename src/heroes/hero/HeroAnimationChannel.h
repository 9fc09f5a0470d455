#pragma once
// One animation channel of a hero: the graphics layer's cross-fading player over a blender
// of two key-frame sources, all owned by the channel, and the dictionary the level gave it.
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "heroes/hero/CKHkY6Hero.h"

struct CKHkY6Hero::AnimChannel {
    AnimChannel();
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    // The key-frame controller of the current source.
    CKAnmKeyFrameController* Current() const { return CAnimationPlayer::AsKeyFrame(m_Player.GetCurrentSource()); }
    bool IsPlaying() const { return Current() && Current()->m_pAnimation; }
    // Stops any fade on the current source, which takes the animation at once.
    void Cut(const KitAnimation* a_pAnimation, float a_fStartTime);
    // Fades to the animation over a_fBlendTime; answers the mode that took effect.
    uint32_t Blend(const KitAnimation* a_pAnimation, float a_fBlendTime, float a_fStartTime);

    CAnimationPlayer m_Player;
    CKBlenderController m_Blender;
    CKAnmKeyFrameController m_aSources[2];
    // Each source's rate: what the hero advanced it by over the frame time.
    float m_afRates[2] = {1.0f, 1.0f};
    CKObject* m_pDictionary = nullptr;
};
