#pragma once
// The MENUDEF reader: every MENUDEF lump of the loaded files, read into the
// menu descriptors, the option value lists and the option menu settings.

#include "menu/menudescriptor.h"

class FScanner;
class PClass;

// The menu classes that DEFAULTLISTMENU and DEFAULTOPTIONMENU name; null
// when they name none.
extern PClass *DefaultListMenuClass;
extern PClass *DefaultOptionMenuClass;
// Whether the last MENUDEF lump read came from the base game or a later
// file; the engine's own data stays silent about missing graphics.
extern bool mustPrintErrors;

// Marks the settings objects that new descriptors start from while a
// reading holds them.
void M_MarkMenuDefaults();

// Drops what an earlier reading left, then reads every MENUDEF lump in
// directory order. A syntax error ends the reading with the scanner's error.
void M_ParseMenuDefs();

// Each expects the opening brace first and returns after the matching
// closing brace.
void ReadListMenuBody(FScanner &sc, DListMenuDescriptor *desc);
void ReadOptionMenuBody(FScanner &sc, DOptionMenuDescriptor *desc);
void ReadOptionMenuSettingsBody(FScanner &sc);
// Reads the rest of an ifoption clause; false when the brace block after it
// is to be read as part of the body.
bool EvaluateIfOption(FScanner &sc);
// Stores desc under its name; true when the menu there may not be replaced
// by it, which is then kept.
bool RegisterMenuDescriptor(FScanner &sc, DMenuDescriptor *desc);

// Makes the item of the line whose first word the scanner holds and adds it
// to desc; false when the word names no usable item class (prefix + word,
// with an Init that may be called).
bool CreateItemFromLine(FScanner &sc, DMenuDescriptor *desc, const char *prefix);
