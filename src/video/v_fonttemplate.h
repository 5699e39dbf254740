#pragma once
// Name templates of texture fonts.

// True when the printf template holds exactly one integer conversion (d, i,
// u, x or X with flags, width and precision); "%%" is allowed.
bool V_IsFontNameTemplate(const char *nametemplate);
