// The tracker's filters: each narrows the list of free targets a follower may be sent to,
// by distance from a reference point on the horizontal plane or by the camera's view.
#include <cmath>

#include "core/math/CMatrix.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CSGMovable.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/managers/CKHkTrackerManager.h"

namespace {

// The radius of the sphere round a target that the view test takes.
constexpr float kTrackerViewSphereRadius = 1.0f;
// The last view plane: the test takes all six.
constexpr uint32_t kTrackerAllViewPlanes = 5;

// On false a_pOut is left as it was, which the position lambda in ApplyFilter relies on for its
// fallback to the origin.
bool TrackerFilterPosition(const CKObject* a_pObject, CVector3* a_pOut) {
    if (!a_pObject || !a_pObject->IsKindOf(CSGMovable::kClassId)) return false;
    const CMatrix* pWorld = static_cast<const CSGMovable*>(a_pObject)->GetWorldMatrix();
    if (!pWorld) return false;
    *a_pOut = pWorld->m_Pos;
    return true;
}

// Keeps the entries for which a_Keep answers true, in their order.
template <class T, class Fn>
void TrackerKeepIf(T* a_pList, uint32_t* a_pui32Count, Fn a_Keep) {
    // Compacts in place: the write index never passes the read index, so no entry is overwritten
    // before it has been tested. Keeping b and d of a, b, c, d leaves b, d and a count of 2.
    uint32_t ui32Kept = 0;
    for (uint32_t i = 0; i < *a_pui32Count; ++i)
        if (a_Keep(a_pList[i])) a_pList[ui32Kept++] = a_pList[i];
    *a_pui32Count = ui32Kept;
}

// Keeps the one entry whose value wins: a_bLaterOfEqual takes the last of equal values
// instead of the first.
template <class T, class Fn>
void TrackerKeepBest(T* a_pList, uint32_t* a_pui32Count, Fn a_Value, bool a_bLargest, bool a_bLaterOfEqual) {
    if (!*a_pui32Count) return;
    uint32_t ui32Best = 0;
    float fBest = a_Value(a_pList[0]);
    for (uint32_t i = 1; i < *a_pui32Count; ++i) {
        const float f = a_Value(a_pList[i]);
        // For the smallest of 4, 2, 2 the entry at index 1 wins when the first of equals is
        // wanted, and index 2 when a_bLaterOfEqual is set.
        const bool bWins = a_bLargest ? (a_bLaterOfEqual ? f >= fBest : f > fBest)
                                      : (a_bLaterOfEqual ? f <= fBest : f < fBest);
        if (bWins) {
            fBest = f;
            ui32Best = i;
        }
    }
    a_pList[0] = a_pList[ui32Best];
    *a_pui32Count = 1;
}

}  // namespace

// Works on the caller's list and count and changes nothing in the tracker. Where the camera,
// group, hero or reference point it needs is missing, or the kind or sub-kind is unknown, it
// returns with the list untouched, so the filter has no effect rather than ruling out all targets.
void CKHkTrackerManager::ApplyFilter(const SFilter& a_Filter, SPick* a_pList, uint32_t* a_pui32Count,
                                     uint8_t a_ui8Hero) const {
    auto position = [this](const SPick& a_Pick) {
        CVector3 at{0.0f, 0.0f, 0.0f};
        TrackerFilterPosition(m_Targets[a_Pick.m_ui32Target].m_pObject, &at);
        return at;
    };

    if (a_Filter.m_ui32Kind == FILTER_CAMERA_VIEW) {
        CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
        if (!pCamera) return;
        switch (a_Filter.m_ui32SubKind) {
            case VIEW_SEEN:
            case VIEW_UNSEEN: {
                // A non-zero answer from ClassifySphere counts as seen, so one comparison serves
                // both sub-kinds.
                const bool bSeen = a_Filter.m_ui32SubKind == VIEW_SEEN;
                TrackerKeepIf(a_pList, a_pui32Count, [&](const SPick& a_Pick) {
                    return (pCamera->ClassifySphere(position(a_Pick), kTrackerViewSphereRadius, kTrackerAllViewPlanes) != 0) == bSeen;
                });
                return;
            }
            case VIEW_MOST_AHEAD:
            case VIEW_LEAST_AHEAD: {
                const CVector3* pFrom = pCamera->GetCameraPosition();
                const CVector3* pView = pCamera->GetCameraDirection();
                if (!pFrom || !pView) return;
                // The offset is scaled to length 1 and projected on the view direction, so only
                // the angle matters, not the distance. With a view of (0, 0, 1) an offset of (3,
                // 0, 4) gives 4 / 5 = 0.8.
                auto ahead = [&](const SPick& a_Pick) {
                    CVector3 d = position(a_Pick);
                    d = CVector3{d.x - pFrom->x, d.y - pFrom->y, d.z - pFrom->z};
                    const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    // A target exactly at the camera would divide by zero; it ranks like one
                    // straight to the side.
                    if (fLength <= 0.0f) return 0.0f;
                    return (d.x * pView->x + d.y * pView->y + d.z * pView->z) / fLength;
                };
                TrackerKeepBest(a_pList, a_pui32Count, ahead, a_Filter.m_ui32SubKind == VIEW_MOST_AHEAD, false);
                return;
            }
            default: return;
        }
    }

    // The distance filters: the reference point by the kind.
    CVector3 from{0.0f, 0.0f, 0.0f};
    switch (a_Filter.m_ui32Kind) {
        case FILTER_FIRST_LEADER: {
            CKGrpY6Hero* pGroup = HeroGroup();
            CKHkY6Hero* const* ppLeaders = pGroup ? pGroup->GetLeaders() : nullptr;
            if (!ppLeaders || !pGroup->GetLeaderCount() || !ppLeaders[0]) return;
            from = *ppLeaders[0]->GetPosition();
            break;
        }
        case FILTER_HERO: {
            // a_ui8Hero is the follower the pick is for, so distances run from where it stands
            // now.
            CKGrpY6Hero* pGroup = HeroGroup();
            CKHkY6Hero* pHero = pGroup ? pGroup->GetHero(a_ui8Hero) : nullptr;
            if (!pHero) return;
            from = *pHero->GetPosition();
            break;
        }
        case FILTER_CAMERA_POSITION: {
            CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
            const CVector3* pAt = pCamera ? pCamera->GetCameraPosition() : nullptr;
            if (!pAt) return;
            from = *pAt;
            break;
        }
        case FILTER_REFERENCE:
            if (!TrackerFilterPosition(a_Filter.m_pReference, &from)) return;
            break;
        default: return;
    }
    auto distance = [&](const SPick& a_Pick) {
        const CVector3 at = position(a_Pick);
        // Height is left out: a target 3 away in x, 4 in z and 10 higher is at distance 5.
        return std::hypot(at.x - from.x, at.z - from.z);
    };
    const float fValue = a_Filter.m_fValue;
    switch (a_Filter.m_ui32SubKind) {
        // Both limits are strict, so a target at exactly fValue fails below and above alike.
        case DISTANCE_BELOW: TrackerKeepIf(a_pList, a_pui32Count, [&](const SPick& p) { return distance(p) < fValue; }); return;
        case DISTANCE_ABOVE: TrackerKeepIf(a_pList, a_pui32Count, [&](const SPick& p) { return distance(p) > fValue; }); return;
        // fValue plays no part here, and of equally distant targets the last in the list wins,
        // unlike the view filters, which keep the first.
        case DISTANCE_NEAREST: TrackerKeepBest(a_pList, a_pui32Count, distance, false, true); return;
        case DISTANCE_FARTHEST: TrackerKeepBest(a_pList, a_pui32Count, distance, true, true); return;
        default: return;
    }
}
