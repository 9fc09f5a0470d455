#pragma once
// Each seed tool writes its fuzz target's first corpus into the folder it is given; the
// entry that checks the argument and makes the folder is shared (SeedMain.cpp).
#include <string>

// Writes the seeds into the folder, which exists; false when a file cannot be written.
bool WriteSeeds(const std::string& folder);
