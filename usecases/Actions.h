// The actions of `kelvane action` run on an action's host (the running
// application's model, which the instance socket's "action" request
// reaches, or the command line's own), one per intent of the automation
// (their requests and replies: ActionRequests.h).
//
//   scan-folder FOLDER        Scan Folder
//   scan-again FOLDER         Scan Folder Again
//   export ITEM [--format F]  Export Kelvane
//   stats ITEM                Get Folder Stats
//   duplicates ITEM           Find Duplicates
//   compare FOLDER            Compare With Last Scan
//   verify ITEM               Verify Files
//   items [TEXT]              the library items (id, name, detail)
//
// ITEM and FOLDER (but for scan-folder's, a path) name a library item: an
// id as `items` prints it, or a name. A name that is exactly one item's
// (ignoring case) names that item; otherwise the one item whose name
// contains it; several give a failure listing them (exit 2), none notFound.
//
// A reply holds the action's value and dialog sentence (the scans: the
// folder's item and "Scanned …"; export: the file's path and no dialog; the
// reports: the sentence as both; items: the items and no dialog) or the
// failure's sentence, detail and exit code.
//
// Threading: runAction on the main thread.
#pragma once

#include <QFuture>

#include "model/FilePath.h"
#include "usecases/ActionRequests.h"

namespace kel {

class Automation;

// Waits for the library (the compaction check left out for items), runs
// the action and answers; never fails: a failure is in the reply. An export
// goes into a new subfolder of `exportsFolder`.
QFuture<ActionReply> runAction(const Automation& automation, const ActionRequest& request,
                               const FilePath& exportsFolder);

}  // namespace kel
