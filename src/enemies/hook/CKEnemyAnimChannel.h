#pragma once
// One animation channel of an enemy's part: the graphics layer's cross-fading player over a
// blender of two key-frame sources, all owned by the channel, and what the states asked of
// it: the wanted slot with its blend and start times, and the bytes that force a restart or
// carry the phase over to the next slot.
#include <cstdint>

#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"

struct KitAnimation;

struct CKEnemyAnimChannel {
    static constexpr uint8_t kNoSlot = 255;

    CKEnemyAnimChannel();
    CKEnemyAnimChannel(const CKEnemyAnimChannel&) = delete;
    CKEnemyAnimChannel& operator=(const CKEnemyAnimChannel&) = delete;

    // The key-frame controller of the current source.
    CKAnmKeyFrameController* Current() const { return CAnimationPlayer::AsKeyFrame(m_Player.GetCurrentSource()); }
    // The current source's animation, or null.
    const KitAnimation* Animation() const;
    // The current source's time (not wrapped).
    float Time() const;
    // The current animation's length; 1.0 without one.
    float Duration() const;
    // Clears the player, both sources and the requests: nothing plays.
    void Reset();

    CAnimationPlayer m_Player;
    CKBlenderController m_Blender;
    CKAnmKeyFrameController m_aSources[2];
    // Which of the part's players the channel is (the holder's cut shows source B for
    // every channel but the first).
    uint8_t m_ui8PlayerIndex = 0;
    float m_fStartTime = 0.0f;
    float m_fBlendTime = 0.0f;
    uint8_t m_ui8CurrentSlot = kNoSlot;
    uint8_t m_ui8WantedSlot = kNoSlot;
    uint8_t m_ui8Reverse = 0;
    uint8_t m_ui8Restart = 0;
    uint8_t m_ui8Force = 0;
};
