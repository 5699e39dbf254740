/*
 * The single import table that the views and the scene call through.
 */
#include "swrenderer/scene/viewimports.h"

FViewImports ViewImports;
