#pragma once
// Palettes for tests come from the shared palette writer.

#include "writers/palette_writer.h"
