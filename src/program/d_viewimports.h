#pragma once
// The views' boundary interface (swrenderer/scene/viewimports.h), filled and
// checked by the program; D_FillInterfaces and D_CheckInterfaces call these.

// Fills every entry of ViewImports.
void D_FillViewImports();

// A fatal error naming the first entry of ViewImports that is not set.
void D_CheckViewImports();
