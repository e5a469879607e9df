#pragma once
#include "gui/widgets/list_view.h"
