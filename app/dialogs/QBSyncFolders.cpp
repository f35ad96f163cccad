#include "app/dialogs/QBSyncFolders.h"

#include "app/dialogs/SyncLists.h"
#include "app/dialogs/SyncPresets.h"

std::vector<std::wstring> CQBSyncFolders::GetSyncFolders(int kind) {
    std::vector<std::wstring> folders;
    const int preset = GetEffectiveSyncPreset(kind);
    // A stored preset of another kind names folders of other content.
    if (GetPresetKind(preset) != kind) return folders;
    // An unreadable list scans nothing rather than a part of it.
    if (IsOwnListPreset(preset)) {
        if (!ReadSyncPathList(kind, &folders)) folders.clear();
    } else {
        BuildPresetFolderList(preset, &folders);
    }
    return folders;
}
