#include <vector>
#include "Spare.h"
