#pragma once
// Reads back, from its start, what a test captured in a temporary stream.

#include <cstdio>
#include <string>

std::string ReadAll(FILE *file);
