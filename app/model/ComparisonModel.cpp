#include "app/model/ComparisonModel.h"
