#pragma once
// The room check's fixture: the low room reaches the high one twice, against the order "low;high".
#include "game/high/b.h"
#include "game/high/c.h"
