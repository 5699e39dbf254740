// Compiled once and read by every test source before its own includes: the
// test framework and the engine headers nearly every test includes, which
// otherwise each of hundreds of test sources would parse again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
