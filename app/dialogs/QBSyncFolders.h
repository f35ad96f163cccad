#pragma once
// The folders a sync scan walks, as the user chose them in the sync selection: the kind's
// effective preset and, for an own-list preset, the current player's SyncPath list.

#include "library/contents/SyncFolderSource.h"

class CQBSyncFolders : public ISyncFolderSource {
public:
    std::vector<std::wstring> GetSyncFolders(int kind) override;
};
