#include "core/foundationimports.h"

// Constant-initialised, so that core's print functions work from the first
// static constructor on, before the program fills the rest.
constinit FFoundationImports FoundationImports;
