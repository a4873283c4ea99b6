#include "app/export/ExportController.h"
