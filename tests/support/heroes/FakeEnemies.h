#pragma once
// The enemy the heroes' tests use: the recording enemy, a hook with its own scene node that
// answers what the test sets and records what the heroes ask of it.
#include "support/gameplay/RecordingEnemy.h"

namespace herotest {

using FakeEnemy = testdata::RecordingEnemy;

}  // namespace herotest
