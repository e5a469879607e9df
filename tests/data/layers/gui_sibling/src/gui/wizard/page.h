#pragma once
#include "gui/base/texts.h"
