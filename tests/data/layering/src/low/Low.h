#pragma once
#include <cstdint>
#include "high/High.h"
