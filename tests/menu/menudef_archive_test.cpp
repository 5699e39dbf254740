// The engine archive's menu data: its script classes and its MENUDEF read
// as start-up reads them.

#include <gtest/gtest.h>

#include <string>

#include "menu/menu.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "menu/optionvalues.h"
#include "objects/dobjgc.h"
#include "objects/symbols.h"
#include "resourcefiles/w_wad.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/menu_harness.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

TEST(MenuDefArchive, TheEngineArchiveReadsCleanly)
{
	// The scopes hold the started menu classes, scripted classes and native functions for this
	// test. A minimal script lump is compiled in a temporary directory before anything else runs.
	FMenuClassesStarted started;
	FScriptedClassesScope classes;
	FScopedFunctions natives;
	TempDir dir;
	std::string error, printed;
	classes.Compile(dir, "empty.wad", "version \"2.4\"\n", error, printed);
	ASSERT_EQ(error, "") << printed;
	// Marked operational only after the compile succeeded, before the factories and the MENUDEF
	// reading below run.
	PClass::bVMOperational = true;

	struct Factory
	{
		const char *cls;
		const char *method;
	};
	// Classes the item factories build from, each with its initialising method. Each must derive
	// from DMenuItemBase and have a compiled body.
	const Factory factories[] = {
	    {"OptionMenuItemStaticText", "Init"},
	    {"OptionMenuItemJoyConfigMenu", "Init"},
	    {"OptionMenuItemSubmenu", "Init"},
	    {"OptionMenuItemControlBase", "Init"},
	    {"ListMenuItemPatchItem", "InitDirect"},
	    {"ListMenuItemTextItem", "InitDirect"},
	};
	for (const Factory &f : factories)
	{
		PClass *cls = PClass::FindClass(f.cls);
		ASSERT_NE(cls, nullptr) << f.cls;
		EXPECT_TRUE(cls->InheritsFrom(RUNTIME_CLASS(DMenuItemBase))) << f.cls;
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(f.method), false));
		ASSERT_NE(func, nullptr) << f.cls;
		EXPECT_NE(func->VariantList[0].Impl, nullptr) << f.cls;
	}

	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	// The engine archive is the only file loaded, so every MENUDEF lump read comes from it.
	Wads.InitMultipleFiles(files);
	std::string readerror;
	FPrintCapture capture;
	// A recoverable error is caught and its message kept, so a failed reading shows as a failed
	// expectation rather than ending the test.
	try
	{
		M_ParseMenuDefs();
	}
	catch (const CRecoverableError &err)
	{
		readerror = err.GetMessage();
	}
	EXPECT_EQ(readerror, "");
	EXPECT_EQ(capture.Text(), "");
	// The archive must define the OnOff value list with exactly two entries.
	FOptionValues **onoff = OptionValues.CheckKey(FName("OnOff"));
	ASSERT_NE(onoff, nullptr);
	EXPECT_EQ((*onoff)->mValues.Size(), 2u);

	// The factories make items of the archive's classes.
	DMenuItemBase *item = CreateOptionMenuItemSubmenu("Sounds", FName("SoundOptions"), 0);
	EXPECT_STREQ(item->GetClass()->TypeIdent.GetChars(), "OptionMenuItemSubmenu");
	EXPECT_EQ(item->mAction, FName("SoundOptions"));
	// Starts at 5, so the check shows GetValue wrote 0 even though it returned false for a submenu
	// item.
	int value = 5;
	EXPECT_FALSE(item->GetValue(0, &value));
	EXPECT_EQ(value, 0);

	// Drops the menu data, collects it and unloads the archive, so later tests start without them.
	DeinitMenus();
	GC::FullGC();
	Wads.DeleteAll();
}

} // namespace
