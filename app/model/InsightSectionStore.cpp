#include "app/model/InsightSectionStore.h"
