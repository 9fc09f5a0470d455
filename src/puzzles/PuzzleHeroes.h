#pragma once
// What every puzzle mechanism asks of the game: the hero group and the grid's cell size.
class CKGrpY6Hero;

// The path-finding cell size that grid mechanisms move and snap by.
constexpr float kPuzzleCellSize = 1.0f;

// The game manager's hero group, or null when there is none.
CKGrpY6Hero* GetPuzzleHeroGroup();
