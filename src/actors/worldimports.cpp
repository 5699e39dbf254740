/*
 * The single table of world imports; every entry starts null until the program fills it.
 */
#include "actors/worldimports.h"

FWorldImports WorldImports;
