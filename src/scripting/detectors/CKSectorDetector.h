#pragma once
// The detectors of one sector of the level, which the detect service runs while that
// sector is active. A sector names its sector detector in its first unnamed reference.
#include <cstdint>
#include <vector>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKDetectorBase;
class CKSector;

class CKSectorDetector : public CKObject {
    K_DECLARE_CLASS(CKSectorDetector, CKObject)
public:
    void Release() override;
    // Code 4 goes on to every detector.
    int Notify(int a_iCode) override;
    // Kind 0: the count and that many detector references. A count the stream cannot hold,
    // or a reference that names no detector, refuses the record and leaves the list as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Detect on each enabled detector that the service runs, in order.
    void RunDetectors();

    // The sector detector a sector names, or null.
    static CKSectorDetector* OfSector(const CKSector* a_pSector);

    std::vector<CKDetectorBase*> m_Detectors;
};
