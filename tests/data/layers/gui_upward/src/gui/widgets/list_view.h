#pragma once
#include "gui/wizard/page.h"
