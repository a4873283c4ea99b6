#include "app/insights/InsightSectionStore.h"
