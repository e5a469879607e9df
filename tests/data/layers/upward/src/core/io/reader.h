#pragma once
#include "core/jobs/job.h"
