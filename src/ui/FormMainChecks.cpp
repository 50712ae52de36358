/*
 * Edit-menu check commands, each forwarded unchanged to the job list's matching operation on all
 * rows or the selected ones.
 */
#include "ui/FormMain.h"

namespace quorvia::ui {

void TfrmMain::mnuCheckAllClick() { jobs_.CheckAll(); }

void TfrmMain::mnuUncheckAllClick() { jobs_.UncheckAll(); }

void TfrmMain::mnuReverseCheckClick() { jobs_.ReverseCheck(); }

void TfrmMain::mnuCheckClick() { jobs_.CheckSelected(); }

void TfrmMain::mnuUncheckClick() { jobs_.UncheckSelected(); }

}  // namespace quorvia::ui
