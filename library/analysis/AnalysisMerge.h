#pragma once
// Joining a new analysis result with the payload a record already carries, through the engine,
// and cleaning the engine's private records from a payload.

#include "library/content/TNByteArray.h"

// *merged gets a new array: the engine's merge of both, without its "GMMD" records (kept as the
// engine returned them when they do not parse); S_FALSE and no array when nothing else is left. E_INVALIDARG for missing arguments, E_FAIL when
// the engine returns no array, the engine's failure otherwise.
HRESULT MergeAnalysisData(const CTNByteArray* recordBlob, const CTNByteArray* result, CTNByteArray** merged);
// *clean gets a new array holding the payload without its "GMMD" records; a payload that does
// not parse is copied as it is. S_FALSE and no array for a payload of "GMMD" records only.
HRESULT CleanAnalysisPayload(const CTNByteArray* payload, CTNByteArray** clean);
