#pragma once
// Angle constants as the engine writes them: the kit's degree factor is rounded to
// seven digits, and code that follows it keeps that rounding.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.01745329f;
constexpr float kRadToDeg = 57.29578f;
