/*
 * Defines the one shared import table that the header declares.
 */
#include "video/mediaimports.h"

FMediaImports MediaImports;
