#pragma once
// Screenshots: the file's name and format, and the two writers.

#include <cstdint>

#include "console/c_cvars.h"
#include "platform/m_png.h"

class FileWriter;
struct PalEntry;

// Takes a screenshot of `screen` into filename, or under a new dated name
// in the screenshot folder when filename is null or empty.
void M_ScreenShot(const char *filename);

// Each writes the whole picture and returns whether every byte was taken;
// an unknown layout writes nothing more and returns false.
bool WritePNGfile(FileWriter *file, const uint8_t *buffer, const PalEntry *palette, ESSType color_type, int width,
    int height, int pitch);
bool WritePCXfile(FileWriter *file, const uint8_t *buffer, const PalEntry *palette, ESSType color_type, int width,
    int height, int pitch);

EXTERN_CVAR(Bool, screenshot_quiet)
EXTERN_CVAR(String, screenshot_type)
EXTERN_CVAR(String, screenshot_dir)
