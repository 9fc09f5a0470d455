#pragma once

// A scripted sequence, as far as the game structure records that it was played.
class CKSekensInterface {
public:
    virtual ~CKSekensInterface() = default;
    // Bit 8 of the sequence's flag word: the sequence was played.
    virtual void SetPlayed(bool a_bPlayed) = 0;
};
