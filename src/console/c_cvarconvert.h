#pragma once
// Conversion helpers shared by the variable kinds. Results live in the one
// conversion buffer until the next conversion.

// "%.*g" of the value; 6 digits when the precision is negative.
const char *FormatFloatHuman(float value, int precision);
