#pragma once
// Where the movies' objects are on the screen: their transforms through the scene tree,
// and the display's aspect values the movies lay themselves out with.
#include <cstdint>

struct Graphic2d;
struct KitMatrix;

namespace flashscreen {

// Width over height of a screen without a display.
constexpr float kReferenceAspect = 4.0f / 3.0f;
// Parts of the screen up to 30 % beyond its edges still count as on screen.
constexpr float kRangeLow = -0.3f;
constexpr float kRangeHigh = 1.3f;

inline bool InRange(float a_fValue) { return a_fValue >= kRangeLow && a_fValue <= kRangeHigh; }

// The object's matrix through every scene above it (the movie's root placement included).
void WorldMatrix(const Graphic2d* a_pObject, KitMatrix* a_pOut);
// Lengths of the matrix's right and up axes.
float ScaleX(const KitMatrix& a_Matrix);
float ScaleY(const KitMatrix& a_Matrix);
// The display's width over height (4/3 without a display) and height over width (0.75).
float DisplayAspect();
float DisplayHeightWidthRatio();
// A horizontal place of the movies' 2D view (0 to the display's aspect, the unit the fit to
// screen places the movies in) as a fraction of the screen's width, as 2D objects take it.
float ViewToScreenX(float a_fViewX);

}  // namespace flashscreen
