#pragma once
// Lookups the puzzle mechanisms share: a sound of a record's list and a node's world matrix.
#include <cstdint>

class CKSound;
class CKSoundDictionaryID;
struct CMatrix;
class CSGMovable;

// The list's sound at the index; null without a list, or past its end.
CKSound* PuzzleListSound(const CKSoundDictionaryID* a_pSounds, uint32_t a_ui32Index);
// The node's world matrix, brought up to date first (the frame's pass may not have run yet);
// null without a node or without a frame.
const CMatrix* PuzzleWorldMatrix(const CSGMovable* a_pNode);
