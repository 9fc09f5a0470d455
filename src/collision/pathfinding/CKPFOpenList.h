#pragma once
// The open list of the route searches: a red-black tree threaded through the search
// records themselves, keyed by their estimate, so that taking the smallest estimate,
// inserting and removing cost no allocation and logarithmic time. A record enters after
// every record of an equal key, so among equal estimates the first inserted comes out
// first: the searches rely on that to prefer the route they discovered first.
//
// TRecord carries the links: m_ui8Colour, m_pLeft, m_pRight, m_pParent (TRecord*), and
// the key m_fEstimate. The header's parent is the root and its left the smallest record;
// the sentinel stands for every missing child.
#include <cstdint>

template <class TRecord>
class CKPFOpenList {
public:
    static constexpr uint8_t kRed = 0;
    static constexpr uint8_t kBlack = 1;

    CKPFOpenList() { Clear(); }
    // The header and the sentinel are linked to by address.
    CKPFOpenList(const CKPFOpenList&) = delete;
    CKPFOpenList& operator=(const CKPFOpenList&) = delete;

    // Forgets every record; the records themselves are not touched.
    void Clear() {
        m_Sentinel.m_ui8Colour = kBlack;
        m_Sentinel.m_pLeft = m_Sentinel.m_pRight = m_Sentinel.m_pParent = Nil();
        m_Header.m_ui8Colour = kBlack;
        m_Header.m_pParent = Nil();  // root
        m_Header.m_pLeft = Nil();    // smallest
        m_Header.m_pRight = Nil();
    }

    bool IsEmpty() const { return m_Header.m_pParent == Nil(); }
    // The record with the smallest estimate, the first inserted among equals; null when empty.
    TRecord* First() const { return IsEmpty() ? nullptr : m_Header.m_pLeft; }

    // Takes the first record out; null when the list is empty.
    TRecord* PopFirst() {
        TRecord* pFirst = First();
        if (pFirst) Remove(pFirst);
        return pFirst;
    }

    // a_pRecord must not be in the list; it goes after the records of an equal estimate.
    void Insert(TRecord* a_pRecord) {
        TRecord* pNil = Nil();
        TRecord* pParent = pNil;
        TRecord* pWalk = Root();
        const float fKey = a_pRecord->m_fEstimate;
        bool bSmallest = true;
        while (pWalk != pNil) {
            pParent = pWalk;
            if (fKey < pWalk->m_fEstimate) {
                pWalk = pWalk->m_pLeft;
            } else {
                pWalk = pWalk->m_pRight;
                bSmallest = false;
            }
        }
        a_pRecord->m_pParent = pParent;
        a_pRecord->m_pLeft = a_pRecord->m_pRight = pNil;
        a_pRecord->m_ui8Colour = kRed;
        if (pParent == pNil)
            SetRoot(a_pRecord);
        else if (fKey < pParent->m_fEstimate)
            pParent->m_pLeft = a_pRecord;
        else
            pParent->m_pRight = a_pRecord;
        if (bSmallest) m_Header.m_pLeft = a_pRecord;
        FixAfterInsert(a_pRecord);
    }

    // a_pRecord must be in the list.
    void Remove(TRecord* a_pRecord) {
        TRecord* pNil = Nil();
        if (m_Header.m_pLeft == a_pRecord) m_Header.m_pLeft = Next(a_pRecord);
        TRecord* pMoved = a_pRecord;
        uint8_t ui8RemovedColour = pMoved->m_ui8Colour;
        TRecord* pFill;
        if (a_pRecord->m_pLeft == pNil) {
            pFill = a_pRecord->m_pRight;
            Transplant(a_pRecord, a_pRecord->m_pRight);
        } else if (a_pRecord->m_pRight == pNil) {
            pFill = a_pRecord->m_pLeft;
            Transplant(a_pRecord, a_pRecord->m_pLeft);
        } else {
            pMoved = Leftmost(a_pRecord->m_pRight);
            ui8RemovedColour = pMoved->m_ui8Colour;
            pFill = pMoved->m_pRight;
            if (pMoved->m_pParent == a_pRecord) {
                pFill->m_pParent = pMoved;
            } else {
                Transplant(pMoved, pMoved->m_pRight);
                pMoved->m_pRight = a_pRecord->m_pRight;
                pMoved->m_pRight->m_pParent = pMoved;
            }
            Transplant(a_pRecord, pMoved);
            pMoved->m_pLeft = a_pRecord->m_pLeft;
            pMoved->m_pLeft->m_pParent = pMoved;
            pMoved->m_ui8Colour = a_pRecord->m_ui8Colour;
        }
        if (ui8RemovedColour == kBlack) FixAfterRemove(pFill);
        a_pRecord->m_pLeft = a_pRecord->m_pRight = a_pRecord->m_pParent = nullptr;
    }

    // Records on the longest path from the root (0 when empty): at most twice the
    // base-2 logarithm of the count plus one while the tree keeps its balance.
    uint32_t GetDepth() const { return Depth(Root()); }

private:
    TRecord* Nil() const { return const_cast<TRecord*>(&m_Sentinel); }
    TRecord* Root() const { return m_Header.m_pParent; }
    void SetRoot(TRecord* a_pRecord) { m_Header.m_pParent = a_pRecord; }

    TRecord* Leftmost(TRecord* a_pRecord) const {
        while (a_pRecord->m_pLeft != Nil()) a_pRecord = a_pRecord->m_pLeft;
        return a_pRecord;
    }
    // The record after a_pRecord in key order; the sentinel after the last.
    TRecord* Next(TRecord* a_pRecord) const {
        if (a_pRecord->m_pRight != Nil()) return Leftmost(a_pRecord->m_pRight);
        TRecord* pParent = a_pRecord->m_pParent;
        while (pParent != Nil() && a_pRecord == pParent->m_pRight) {
            a_pRecord = pParent;
            pParent = pParent->m_pParent;
        }
        return pParent;
    }

    uint32_t Depth(const TRecord* a_pRecord) const {
        if (a_pRecord == Nil()) return 0;
        const uint32_t ui32Left = Depth(a_pRecord->m_pLeft), ui32Right = Depth(a_pRecord->m_pRight);
        return 1 + (ui32Left > ui32Right ? ui32Left : ui32Right);
    }

    void Transplant(TRecord* a_pOld, TRecord* a_pNew) {
        TRecord* pParent = a_pOld->m_pParent;
        if (pParent == Nil())
            SetRoot(a_pNew);
        else if (a_pOld == pParent->m_pLeft)
            pParent->m_pLeft = a_pNew;
        else
            pParent->m_pRight = a_pNew;
        a_pNew->m_pParent = pParent;  // the sentinel's parent too: the removal fix reads it
    }

    static TRecord*& Child(TRecord* a_pRecord, bool a_bRight) {
        return a_bRight ? a_pRecord->m_pRight : a_pRecord->m_pLeft;
    }

    // A rotation: the child on side a_bRight takes a_pRecord's place and a_pRecord
    // becomes its child on the other side; the order of the records is kept.
    void RaiseChild(TRecord* a_pRecord, bool a_bRight) {
        TRecord* pChild = Child(a_pRecord, a_bRight);
        TRecord* pInner = Child(pChild, !a_bRight);
        Child(a_pRecord, a_bRight) = pInner;
        if (pInner != Nil()) pInner->m_pParent = a_pRecord;
        Transplant(a_pRecord, pChild);
        Child(pChild, !a_bRight) = a_pRecord;
        a_pRecord->m_pParent = pChild;
    }

    void FixAfterInsert(TRecord* a_pRecord) {
        while (a_pRecord->m_pParent->m_ui8Colour == kRed) {
            TRecord* pParent = a_pRecord->m_pParent;
            TRecord* pGrand = pParent->m_pParent;
            const bool bParentRight = pParent == pGrand->m_pRight;
            TRecord* pUncle = Child(pGrand, !bParentRight);
            if (pUncle->m_ui8Colour == kRed) {
                pParent->m_ui8Colour = kBlack;
                pUncle->m_ui8Colour = kBlack;
                pGrand->m_ui8Colour = kRed;
                a_pRecord = pGrand;
                continue;
            }
            if (a_pRecord == Child(pParent, !bParentRight)) {
                a_pRecord = pParent;
                RaiseChild(a_pRecord, !bParentRight);
                pParent = a_pRecord->m_pParent;
            }
            pParent->m_ui8Colour = kBlack;
            pGrand->m_ui8Colour = kRed;
            RaiseChild(pGrand, bParentRight);
        }
        Root()->m_ui8Colour = kBlack;
    }

    // a_pRecord (perhaps the sentinel) carries one black too many.
    void FixAfterRemove(TRecord* a_pRecord) {
        while (a_pRecord != Root() && a_pRecord->m_ui8Colour == kBlack) {
            TRecord* pParent = a_pRecord->m_pParent;
            const bool bRight = a_pRecord != pParent->m_pLeft;
            TRecord* pSibling = Child(pParent, !bRight);
            if (pSibling->m_ui8Colour == kRed) {
                pSibling->m_ui8Colour = kBlack;
                pParent->m_ui8Colour = kRed;
                RaiseChild(pParent, !bRight);
                pSibling = Child(pParent, !bRight);
            }
            if (pSibling->m_pLeft->m_ui8Colour == kBlack && pSibling->m_pRight->m_ui8Colour == kBlack) {
                pSibling->m_ui8Colour = kRed;
                a_pRecord = pParent;
                continue;
            }
            if (Child(pSibling, !bRight)->m_ui8Colour == kBlack) {
                Child(pSibling, bRight)->m_ui8Colour = kBlack;
                pSibling->m_ui8Colour = kRed;
                RaiseChild(pSibling, bRight);
                pSibling = Child(pParent, !bRight);
            }
            pSibling->m_ui8Colour = pParent->m_ui8Colour;
            pParent->m_ui8Colour = kBlack;
            Child(pSibling, !bRight)->m_ui8Colour = kBlack;
            RaiseChild(pParent, !bRight);
            a_pRecord = Root();
        }
        a_pRecord->m_ui8Colour = kBlack;
    }

    TRecord m_Header;
    TRecord m_Sentinel;
};
