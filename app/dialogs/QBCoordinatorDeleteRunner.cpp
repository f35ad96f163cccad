/*
 * Forwards the delete dialog's start and cancel to the transfer manager's delete thread, and notes
 * once a start has succeeded.
 */
#include "app/dialogs/QBCoordinatorDeleteRunner.h"

#include "library/transfer/TransferManager.h"

bool CQBCoordinatorDeleteRunner::StartDelete(const std::vector<CQBTreeNode*>& nodes, uint32_t listing) {
    if (!transfer_.StartDeleteThread(nodes, listing)) return false;
    started_ = true;
    return true;
}

void CQBCoordinatorDeleteRunner::CancelDelete() { transfer_.StopDeleteThread(); }
