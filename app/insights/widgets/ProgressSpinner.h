// The spinner lives with the Insights blocks it shares with the history
// panel (app/history/widgets/ProgressSpinner.h).
#pragma once

#include "app/history/widgets/ProgressSpinner.h"
