#include "app/filters/SmartFilterStore.h"
