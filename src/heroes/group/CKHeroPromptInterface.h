#pragma once
// What the hero group's prompt objects answer when the game manager asks the group for
// the prompt of the interaction button: a pair of values, or one stored word that stands
// for both when the object has no pair. The prompt objects' classes derive from this.
#include <cstdint>

class CKHeroPromptInterface {
public:
    virtual ~CKHeroPromptInterface() = default;
    // Word a_ui32Index (0 or 1) of the value pair, or the stored word without a pair.
    virtual int32_t GetPromptWord(uint32_t a_ui32Index) = 0;
};
