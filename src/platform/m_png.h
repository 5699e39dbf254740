#pragma once
// PNG files. For now only the zlib error text that PNG chunks report, which
// core's zlib reader shares.

#include "core/zliberror.h"
