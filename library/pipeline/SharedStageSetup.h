#pragma once
// What Quillbay's coordinator and the wizard's setup manager both set on the content stages they
// share. A seam one program sets and the other forgets makes the same stage work differently in
// each, so both set them here.

#include <windows.h>

#include <cstdint>
#include <initializer_list>

class CCDDBManagerGroup;
class CParallelRunnableTNContentHandlerCollection;
class CRunLedger;
class CTNContentHandler;
class CTransferManager;

// Adds the CD-lookup stage's member (its lookups on when carAudioLookups): the mood data a lookup
// brings back joins the payload a song already carries. E_POINTER when the member cannot be made.
HRESULT AddLookupMember(CCDDBManagerGroup& lookup, bool carAudioLookups);

// The user-interface mode on the transfer stage and on both of its device controllers, which
// then take a drive that carries only the car-audio marker for a player in the same mode.
void SetTransferUiMode(CTransferManager& transfer, int32_t uiMode);

// The program's runs on every stage of its chain, and on every member a group takes on later: a
// stage without them would pass on what a cancelled run leaves behind, and count nothing for a run.
void SetRunLedger(CRunLedger& runs, std::initializer_list<CTNContentHandler*> stages,
                  std::initializer_list<CParallelRunnableTNContentHandlerCollection*> groups);
