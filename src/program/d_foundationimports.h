#pragma once
// The foundation's calls up (FoundationImports), filled by the program.

// Fills every entry; calling it again fills the same entries.
void D_FillFoundationImports();

// A fatal error naming the first entry that is not set; the entries the
// interface marks optional are left out.
void D_CheckFoundationImports();
