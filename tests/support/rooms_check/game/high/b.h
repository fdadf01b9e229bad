#pragma once
// The room check's fixture: down the order, allowed.
#include "game/low/a.h"
