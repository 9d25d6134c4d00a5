#pragma once
#include "mid/Mid.h"
#include "High2.h"
