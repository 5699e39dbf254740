#pragma once
// Menus read from MENUDEF for tests: the engine archive's script classes
// with a package of test item classes compiled onto them, a lump directory
// of three files with a MENUDEF each (file 0 standing in for the engine's
// own data, file 1 the base game, file 2 a mod), a font and two menu
// graphics, and a dump of a descriptor, one line per field and item.

#include <string>
#include <vector>

#include "menu/menudescriptor.h"
#include "support/hud_harness.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

// Starts the class system when no case of the program has yet, so that a
// scope of scripted classes has one to restart. Hold one before the scope.
struct FMenuClassesStarted
{
	FMenuClassesStarted();
};

// The test item classes. Each stores every Init argument in script fields
// named after its parameters, which the dump reads back.
extern const char *const MenuTestScript;

// The font that list menus name as "HudTestFont", and the graphics
// "MSELECT" and "MPATCH".
class FMenuHarness
{
public:
	FMenuHarness();
	~FMenuHarness();
	FMenuHarness(const FMenuHarness &) = delete;
	FMenuHarness &operator=(const FMenuHarness &) = delete;

	// A further lump of file 0, 1 or 2 for the next OpenFiles, in the order
	// added.
	void AddLump(int file, const char *name, const std::string &text);

	// Opens the three files with these MENUDEF texts; an empty text leaves
	// the file without a MENUDEF lump. File 0 also holds the text colours
	// of the engine archive.
	void OpenFiles(const std::string &engine, const std::string &base, const std::string &mod = "");
	// Reads the files with M_ParseMenuDefs. Returns the error that ended the
	// reading, or "" when there was none; Printed gets what was printed.
	std::string Read();
	// OpenFiles and Read in one.
	std::string ReadMenus(const std::string &engine, const std::string &base, const std::string &mod = "");

	// The registered descriptor of that name, or null.
	static DMenuDescriptor *Find(const char *name);

	std::string CompileError;
	std::string CompilePrinted;
	std::string Printed;
	FTextureID Selector;
	FTextureID Patch;

private:
	FMenuClassesStarted Started;
	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	int SavedGameType;
	struct FExtraLump
	{
		int File;
		std::string Name;
		std::string Text;
	};
	std::vector<FExtraLump> ExtraLumps;

public:
	FHudTestFont Font;
};

// A text lump of the engine archive; the case fails when there is none.
std::string EngineArchiveLump(const char *name);

// One line per field of the descriptor, in the order the class lists them,
// then one line per item: its class, action and position, and the script
// fields its class declares, each as name=value.
std::string DumpDescriptor(DMenuDescriptor *desc);
// The script fields of an item, its ancestors' first, as name=value with
// the name in lower case.
std::string DumpItemFields(DObject *item);
