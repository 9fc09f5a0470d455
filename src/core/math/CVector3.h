#pragma once

// Three floats; y is up.
struct CVector3 {
    float x, y, z;
};
