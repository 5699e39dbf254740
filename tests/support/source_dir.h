#pragma once

#include <filesystem>

// The source tree's root, where committed fixtures live. It is compiled into
// the test support library alone, so that the test programs' own objects
// (and their precompiled header) are the same in every checkout and a
// compiler cache can share them.
const std::filesystem::path &TestSourceDir();
