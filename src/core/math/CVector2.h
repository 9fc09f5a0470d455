#pragma once
// Two floats: flat positions and directions.

struct CVector2 {
    float x, y;

    // This = a - b, component by component.
    void SetDifference(const CVector2* a_pA, const CVector2* a_pB) {
        x = a_pA->x - a_pB->x;
        y = a_pA->y - a_pB->y;
    }
};

extern const CVector2 Vector2Zero;
extern const CVector2 Vector2Lowest;   // the lowest float on both axes
extern const CVector2 Vector2Highest;  // the highest float on both axes

inline void Vector2Copy(CVector2* a_pOut, const CVector2* a_pV) { *a_pOut = *a_pV; }
