#pragma once
#include "gui/base/texts.h"
#include "gui/wizard/page.h"
