/*
 * Starts and stops the search engine with the area limits.
 */
#include "collision/pathfinding/CKPFNodeSearch.h"

int CKPFNodeSearch::Init() { return m_Engine.Init(kLimits); }

void CKPFNodeSearch::Shutdown() { m_Engine.Shutdown(); }
