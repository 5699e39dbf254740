#pragma once
// The world's boundary interface (actors/worldimports.h), filled and checked
// by the program; D_FillInterfaces and D_CheckInterfaces call these.

// Fills every entry of WorldImports.
void D_FillWorldImports();

// A fatal error naming the first entry of WorldImports that is not set.
void D_CheckWorldImports();
