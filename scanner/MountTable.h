// The mount table lives with the data model so that the library store can
// read volume UUIDs too; this header keeps the scanner's include path.
#pragma once

#include "model/MountTable.h"
