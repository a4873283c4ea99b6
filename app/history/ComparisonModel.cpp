#include "app/history/ComparisonModel.h"
