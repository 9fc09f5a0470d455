/*
 * Fills one twister spec, appends it to the level as a single record and answers the reference by
 * which other records can name it.
 */
#include "support/sample/heroes/SampleTwister.h"

#include "heroes/HeroesClassIds.h"
#include "support/heroes/TwisterRecords.h"
#include "support/sample/LevelClassRefs.h"

namespace testdata {

int32_t AddSampleTwister(LevelFileWriter& a_Level) {
    TwisterSpec spec;
    spec.levels = 3;
    spec.pressesPerLevel = 4;
    // Presses come faster at every level.
    spec.windows = {0.6f, 0.45f, 0.35f};
    spec.duration = 6.0f;
    spec.capacity = 4;
    spec.lowRadius = 0.6f, spec.lowHeight = 0.2f, spec.topRadius = 1.8f, spec.releaseHeight = 3.5f;
    spec.catchStart = 1.5f, spec.catchEnd = 3.5f;
    spec.sweepInterval = 2.0f;
    spec.sweepCount = 6;
    // Read before the append, so that it names the record about to be added; read after it, it
    // would no longer do so.
    const uint32_t ui32Instance = ClassOf(a_Level, class_ids::CKY6HeroTwisterCpnt).B;
    AppendCreated(a_Level, class_ids::CKY6HeroTwisterCpnt, {TwisterRecord(spec)});
    return Ref(class_ids::CKY6HeroTwisterCpnt, ui32Instance);
}

}  // namespace testdata
