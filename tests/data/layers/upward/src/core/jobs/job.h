#pragma once
#include "core/io/reader.h"
