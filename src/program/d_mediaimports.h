#pragma once
// The media layer's boundary interface (video/mediaimports.h), filled by the
// program at start-up.

// Fills every entry of MediaImports; calling it again fills the same entries.
void D_FillMediaImports();
// A fatal error naming the first entry that is not set.
void D_CheckMediaImports();
