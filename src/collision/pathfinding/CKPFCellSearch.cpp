/*
 * Starts and stops the search engine with the cell limits.
 */
#include "collision/pathfinding/CKPFCellSearch.h"

int CKPFCellSearch::Init() { return m_Engine.Init(kLimits); }

void CKPFCellSearch::Shutdown() { m_Engine.Shutdown(); }
