/*
 * Builds the menu test fixture: a script package of test classes compiled over the engine
 * archive's classes, three WAD files written to a temporary directory and opened as the lump
 * directory, and a reader that runs M_ParseMenuDefs and keeps its error and printed text. The
 * usual order is to construct the harness, call AddLump as needed, then OpenFiles and Read, or
 * ReadMenus for those two. Find and the dump functions then inspect the registered descriptors,
 * reading script fields straight from their offsets in each object. EngineArchiveLump replaces the
 * global lump directory with the engine archive alone and empties it afterward.
 */
#include "support/menu_harness.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "core/i_error.h"
#include "menu/menu.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "objects/dobjgc.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_textcolors.h"

// The constructor compiles this on top of the engine's classes. The item classes store each Init
// argument in a field; some have defaults, and others have a private Init, a list base class, or
// Vector2 or Font parameters. The recording menus count the engine's calls and answer from their
// fields. The static classes let a case call each menu, player-setup, message, save-list, video
// and controller native from script.
const char *const MenuTestScript = R"(version "2.4"

// Option items.
class OptionMenuItemTestPair : OptionMenuItem
{
	String label; int value;
	void Init(String l, int v) { label = l; value = v; }
}
class OptionMenuItemTestOptional : OptionMenuItem
{
	String label; int value;
	void Init(String l, int v = 7) { label = l; value = v; }
}
class OptionMenuItemTestTypes : OptionMenuItem
{
	String text; Name tag; Color tint; int number; bool flag; double amount;
	void Init(String s, Name n, Color c, int i, bool b, double f)
	{
		text = s; tag = n; tint = c; number = i; flag = b; amount = f;
	}
}
class OptionMenuItemTestSetting : OptionMenuItem
{
	String label; CVar setting;
	void Init(String l, CVar v = null) { label = l; setting = v; }
}
class OptionMenuItemTestNeeds : OptionMenuItem
{
	CVar setting;
	void Init(CVar v) { setting = v; }
}
class OptionMenuItemTestBare : OptionMenuItem
{
	int called;
	void Init() { called = 1; }
}
class OptionMenuItemTestWrongType : OptionMenuItem
{
	void Init(Vector2 v) {}
}
class OptionMenuItemTestHidden : OptionMenuItem
{
	private void Init(String l) {}
}
class OptionMenuItemTestListBase : ListMenuItem
{
	void Init(String l) {}
}
class OptionMenuItemTestFont : OptionMenuItem
{
	void Init(Font f) {}
}

// List items.
class ListMenuItemTestStatic : ListMenuItem
{
	String text; int number;
	void Init(String s, int i = 0) { text = s; number = i; }
}
class ListMenuItemTestSelectable : ListMenuItemSelectable
{
	ListMenuDescriptor desc; String text;
	void Init(ListMenuDescriptor d, String s)
	{
		desc = d; text = s; mXpos = d.mXpos; mYpos = d.mYpos;
	}
}
class ListMenuItemTestGraphics : ListMenuItem
{
	Font face; TextureID pic; int range;
	void Init(Font f, TextureID t, int r) { face = f; pic = t; range = r; }
}

// An item that answers the value calls from its fields.
class OptionMenuItemTestValues : OptionMenuItem
{
	int activated; int lastindex; String text; int number; int answer;
	void Init(String s, int i, int a) { text = s; number = i; answer = a; }
	override bool Activate() { activated++; return answer != 0; }
	override bool SetString(int i, String s) { lastindex = i; text = s; return answer != 0; }
	override bool, String GetString(int i) { lastindex = i; return answer != 0, text; }
	override bool SetValue(int i, int v) { lastindex = i; number = v; return answer != 0; }
	override bool, int GetValue(int i) { lastindex = i; return answer != 0, number; }
}

// Reads the option value lists and settings as menu scripts do.
class TestOptionReader
{
	static int Count(Name n) { return OptionValues.GetCount(n); }
	static double Value(Name n, int i) { return OptionValues.GetValue(n, i); }
	static String TextValue(Name n, int i) { return OptionValues.GetTextValue(n, i); }
	static String Text(Name n, int i) { return OptionValues.GetText(n, i); }
	static int Linespacing() { return OptionMenuSettings.mLinespacing; }
	static int TitleColor() { return OptionMenuSettings.mTitleColor; }
}

// A menu class of each kind, and one that is neither.
class TestListMenu : ListMenu {}
class TestOptionMenu : OptionMenu {}
class TestOtherOptionMenu : OptionMenu {}
class TestDerivedOptionMenu : TestOptionMenu {}
class TestNotAMenu {}

// A menu that counts and records what the engine hands it, and answers as
// its fields say.
class TestRecordingMenu : ListMenu
{
	int initcalls; Menu initparent; ListMenuDescriptor initdesc;
	int tickers; int drawers; int events; int lastkey; bool lastorigin; int answer; bool noTranslate;
	int uievents; int lastuitype; int inputevents; int lastinputtype; int resets; int closeOnTick;
	override void Init(Menu parent, ListMenuDescriptor desc)
	{
		Super.Init(parent, desc); initcalls++; initparent = parent; initdesc = desc;
	}
	override void Ticker() { tickers++; if (closeOnTick) Close(); }
	override void Drawer() { drawers++; }
	override bool MenuEvent(int mkey, bool fromcontroller)
	{
		events++; lastkey = mkey; lastorigin = fromcontroller; return answer != 0;
	}
	override bool TranslateKeyboardEvents() { return !noTranslate; }
	override bool OnUIEvent(UiEvent ev) { uievents++; lastuitype = ev.Type; return answer != 0; }
	override bool OnInputEvent(InputEvent ev) { inputevents++; lastinputtype = ev.Type; return answer != 0; }
	override void ResetColor() { resets++; }
}
class TestRecordingOptionMenu : OptionMenu
{
	int initcalls; Menu initparent; OptionMenuDescriptor initdesc;
	override void Init(Menu parent, OptionMenuDescriptor desc)
	{
		Super.Init(parent, desc); initcalls++; initparent = parent; initdesc = desc;
	}
}
class TestGenericMenu : GenericMenu
{
	int initcalls; Menu initparent;
	override void Init(Menu parent) { Super.Init(parent); initcalls++; initparent = parent; }
}
class TestDerivedGenericMenu : TestGenericMenu {}
class TestPlainMenu : Menu {}
class ListMenuItemTestAt : ListMenuItem
{
	void Init(double x, double y) { mXpos = x; mYpos = y; }
}
class ListMenuItemTestAborts : ListMenuItem
{
	void Init(int divisor) { mXpos = 1 / divisor; }
}
class ListMenuItemTestActivated : ListMenuItemSelectable
{
	int activated;
	void Init(ListMenuDescriptor d, String s) { mXpos = d.mXpos; mYpos = d.mYpos; mEnabled = true; }
	override bool Activate() { activated++; return true; }
}

// The natives of the menus as scripts call them.
class TestMenuNatives
{
	static void SetMenu(Name n, int p) { Menu.SetMenu(n, p); }
	static void Activate(Menu m) { m.ActivateMenu(); }
	static void CloseMenu(Menu m) { m.Close(); }
	static void Capture(bool on) { Menu.SetMouseCapture(on); }
	static Menu Current() { return Menu.GetCurrentMenu(); }
	static int Time() { return Menu.MenuTime(); }
	static MenuDescriptor Descriptor(Name n) { return MenuDescriptor.GetDescriptor(n); }
}

// A second player class for the class lines.
class TestMenuRunner : PlayerPawn
{
	Default
	{
		Player.DisplayName "Runner";
	}
}

// Every native of the player-setup menu, called on a given menu.
class TestPlayerNatives
{
	static void Color(PlayerMenu m, int r, int g, int b) { m.ColorChanged(r, g, b); }
	static void PlayerName(PlayerMenu m, String n) { m.PlayerNameChanged(n); }
	static void ColorSet(PlayerMenu m, int s) { m.ColorSetChanged(s); }
	static void Gender(PlayerMenu m, int g) { m.GenderChanged(g); }
	static void PlayerClassLine(PlayerMenu m, int s) { m.ClassChanged(s, null); }
	static void PlayerClassOf(PlayerMenu m, int s, PlayerClass c) { m.ClassChanged(s, c); }
	static void Skin(PlayerMenu m, int s) { m.SkinChanged(s); }
	static void SwitchOnPickup(PlayerMenu m, int on) { m.SwitchOnPickupChanged(on); }
	static void AlwaysRun(PlayerMenu m, int on) { m.AlwaysRunChanged(on); }
	static void Team(PlayerMenu m, int t) { m.TeamChanged(t); }
	static void Autoaim(PlayerMenu m, double a) { m.AutoaimChanged(a); }
}

// A message box opened from a script, with and without the optional values.
class TestMessageNatives
{
	static void Start(String m) { Menu.StartMessage(m); }
	static void StartFull(String m, int mode, Name a) { Menu.StartMessage(m, mode, a); }
}

// Every native of the save-slot list, through the manager scripts get.
class TestSaveListNatives
{
	static int Read(int width)
	{
		let m = SavegameManager.GetManager();
		m.WindowSize = width;
		m.ReadSaveStrings();
		return m.SavegameCount();
	}
	static String Title(int i) { return SavegameManager.GetManager().GetSavegame(i).SaveTitle; }
	static String File(int i) { return SavegameManager.GetManager().GetSavegame(i).Filename; }
	static int Flags(int i)
	{
		let n = SavegameManager.GetManager().GetSavegame(i);
		return (n.bOldVersion ? 1 : 0) | (n.bMissingWads ? 2 : 0) | (n.bNoDelete ? 4 : 0);
	}
	static bool IsQuickSlot(int i)
	{
		let m = SavegameManager.GetManager();
		return m.quickSaveSlot == m.GetSavegame(i);
	}
	static void ForgetQuickSlot() { SavegameManager.GetManager().quickSaveSlot = null; }
	static int InsertLine()
	{
		let m = SavegameManager.GetManager();
		m.InsertNewSaveNode();
		return m.SavegameCount();
	}
	static bool RemoveLine() { return SavegameManager.GetManager().RemoveNewSaveNode(); }
	static int Extract(int i) { return SavegameManager.GetManager().ExtractSaveData(i); }
	static void Unload() { SavegameManager.GetManager().UnloadSaveData(); }
	static void ClearStuff() { SavegameManager.GetManager().ClearSaveStuff(); }
	static bool DrawPic(int x, int y, int w, int h) { return SavegameManager.GetManager().DrawSavePic(x, y, w, h); }
	static void DrawComment(Font f, int cr, int x, int y, int scale)
	{
		SavegameManager.GetManager().DrawSaveComment(f, cr, x, y, scale);
	}
	static void FileInfo(int i) { SavegameManager.GetManager().SetFileInfo(i); }
	static void Load(int i) { SavegameManager.GetManager().LoadSavegame(i); }
	static void Save(int i, String d) { SavegameManager.GetManager().DoSave(i, d); }
	static int Remove(int i) { return SavegameManager.GetManager().RemoveSaveSlot(i); }
}

// The video-mode menu's two natives.
class TestVideoNatives
{
	static bool TestSelected() { return VideoModeMenu.SetSelectedSize(); }
	static void KeepSelected() { Menu.SetVideoMode(); }
}

// Every native of a controller's settings: the setters first, then what the
// getters answer.
class TestJoystickNatives
{
	static String All(JoystickConfig j)
	{
		j.SetSensitivity(1.5);
		j.SetAxisScale(1, 0.25);
		j.SetAxisDeadZone(2, 0.125);
		j.SetAxisMap(0, 3);
		return String.Format("%s|%d|%s|%.3f|%.3f|%.3f|%d", j.GetName(), j.GetNumAxes(), j.GetAxisName(1),
			j.GetSensitivity(), j.GetAxisScale(1), j.GetAxisDeadZone(2), j.GetAxisMap(0));
	}
}
)";

// Opens the engine archive as the only file of the global lump directory, reads the named lump,
// then empties the directory again, so anything it held before is gone afterward. The text is the
// lump string less its last character, and an empty string stays empty. A missing lump fails the
// case through EXPECT_GE and yields an empty string.
std::string EngineArchiveLump(const char *name)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	const int lump = Wads.CheckNumForName(name);
	EXPECT_GE(lump, 0) << name;
	std::string text;
	if (lump >= 0)
	{
		FString content = Wads.ReadLump(lump).GetString();
		text.assign(content.GetChars(), content.Len() > 0 ? content.Len() - 1 : 0);
	}
	Wads.DeleteAll();
	return text;
}

namespace
{

// ASSERT_NE returns from this function on failure, so nothing is written and the case is marked
// failed.
void WriteWad(const TempDir &dir, const char *name, const Bytes &wad)
{
	FILE *file = fopen(dir.File(name).c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(wad.data(), 1, wad.size(), file);
	fclose(file);
}

// File 0 also holds the engine archive's text colours, so that ranges have
// their numbers, with the colour names they are written in.
Bytes MenuWad(const std::string &menudef, const std::vector<std::pair<std::string, std::string>> &extra,
    bool colors = false)
{
	// Lump order in the file is the extra lumps in the order given, then the two colour lumps,
	// then MENUDEF last.
	WadBuilder wad;
	for (const auto &[name, text] : extra)
		wad.Lump(name.c_str(), TextBytes(text));
	if (colors)
	{
		// These are function-local statics, so the engine archive is read once per program run.
		// MenuWad runs before OpenFiles opens its own files, which matters because
		// EngineArchiveLump clears the lump directory.
		static const std::string names = EngineArchiveLump("X11R6RGB");
		static const std::string ranges = EngineArchiveLump("TEXTCOLO");
		wad.Lump("X11R6RGB", TextBytes(names));
		wad.Lump("TEXTCOLO", TextBytes(ranges));
	}
	if (!menudef.empty())
		wad.Lump("MENUDEF", TextBytes(menudef));
	return wad.Build();
}

// Names keep the spelling they were first made with, which another case
// of the program may have given them.
std::string Lower(const char *text)
{
	std::string out = text;
	for (char &c : out)
		c = char(tolower(static_cast<unsigned char>(c)));
	return out;
}

// Gives the shortest %g form: 1.5 gives "1.5", 2.0 gives "2" and 1e20 gives "1e+20".
std::string Number(double value)
{
	char text[64];
	snprintf(text, sizeof(text), "%g", value);
	return text;
}

// Formats the field at base plus its offset according to its type. Strings are quoted, names bare,
// texture ids printed as their integer, and colours as eight lower-case hex digits, so 0xFF0000
// gives "00ff0000". The exact-type tests come before the kind tests below.
std::string FieldValue(const PField *field, const uint8_t *base)
{
	const PType *type = field->FieldType;
	const uint8_t *addr = base + field->FieldOffset;
	if (type == TypeString)
		return std::string("\"") + reinterpret_cast<const FString *>(addr)->GetChars() + "\"";
	if (type == TypeName)
		return reinterpret_cast<const FName *>(addr)->GetChars();
	if (type == TypeBool)
		return *addr ? "true" : "false";
	if (type == TypeTextureID)
		return std::to_string(*reinterpret_cast<const int32_t *>(addr));
	if (type == TypeColor)
	{
		char text[16];
		snprintf(text, sizeof(text), "%08x", *reinterpret_cast<const uint32_t *>(addr));
		return text;
	}
	// An 8-byte float is read as a double, and any other size as a float.
	if (dyn_cast<PFloat>(type) != nullptr)
		return Number(type->Size == 8 ? *reinterpret_cast<const double *>(addr) : *reinterpret_cast<const float *>(addr));
	// Integers of any size but 4 fall through to "?".
	if (dyn_cast<PInt>(type) != nullptr && type->Size == 4)
		return std::to_string(*reinterpret_cast<const int32_t *>(addr));
	// A class pointer prints the class it points to. An object pointer prints the object's own
	// class, which may be derived from the declared one. Any other pointer prints "pointer".
	if (dyn_cast<PPointer>(type) != nullptr)
	{
		void *pointer = *reinterpret_cast<void *const *>(addr);
		if (pointer == nullptr)
			return "null";
		if (dyn_cast<PClassPointer>(type) != nullptr)
			return static_cast<PClass *>(pointer)->TypeIdent.GetChars();
		if (dyn_cast<PClass>(static_cast<const PPointer *>(type)->TargetType) != nullptr)
			return static_cast<DObject *>(pointer)->GetClass()->TypeIdent.GetChars();
		return "pointer";
	}
	return "?";
}

} // namespace

FMenuClassesStarted::FMenuClassesStarted()
{
	// Does nothing when the class system is already running.
	if (RUNTIME_CLASS(DObject) == nullptr)
	{
		// Cleared as the engine's restart clears it: after a shutdown every
		// object deleted later would otherwise skip unlinking itself.
		PClass::bShutdown = false;
		PClass::StaticInit();
		PType::StaticInit();
	}
}

// The game type is saved here and put back in the destructor. The compile leaves its error and
// printed text in CompileError and CompilePrinted, and the VM is marked operational only after it.
// Selector is 8 by 8 and Patch is 16 by 8.
FMenuHarness::FMenuHarness() : SavedGameType(gameinfo.gametype)
{
	ScriptedClasses.Compile(Dir, "menuitems.wad", MenuTestScript, CompileError, CompilePrinted);
	PClass::bVMOperational = true;
	Selector = TexMan.AddTexture(new FTestTexture("MSELECT", TEXUSE_MiscPatch, 8, 8));
	Patch = TexMan.AddTexture(new FTestTexture("MPATCH", TEXUSE_MiscPatch, 16, 8));
}

// Menus are torn down and a full collection is run before the lump directory and the textures are
// emptied. The members then go in reverse declaration order, Font first and Started last.
FMenuHarness::~FMenuHarness()
{
	DeinitMenus();
	GC::FullGC();
	Wads.DeleteAll();
	TexMan.DeleteAll();
	gameinfo.gametype = SavedGameType;
}

// File must be 0, 1 or 2, since OpenFiles indexes a three-entry array with it. Lumps are never
// removed, so each later OpenFiles writes them again.
void FMenuHarness::AddLump(int file, const char *name, const std::string &text)
{
	ExtraLumps.push_back({file, name, text});
}

// Only file 0 gets the colour lumps. The files sit in the directory in the order engine, base,
// mod. V_InitFontColors runs after the opening so it can read the colour lumps just written.
void FMenuHarness::OpenFiles(const std::string &engine, const std::string &base, const std::string &mod)
{
	std::vector<std::pair<std::string, std::string>> extra[3];
	for (const FExtraLump &lump : ExtraLumps)
		extra[lump.File].emplace_back(lump.Name, lump.Text);
	WriteWad(Dir, "engine.wad", MenuWad(engine, extra[0], true));
	WriteWad(Dir, "base.wad", MenuWad(base, extra[1]));
	WriteWad(Dir, "mod.wad", MenuWad(mod, extra[2]));
	TArray<FString> files;
	files.Push(FString(Dir.File("engine.wad").c_str()));
	files.Push(FString(Dir.File("base.wad").c_str()));
	files.Push(FString(Dir.File("mod.wad").c_str()));
	Wads.InitMultipleFiles(files);
	V_InitFontColors();
}

// The capture lives across the parse, so Printed holds what was printed even when an error ended
// it. Only CRecoverableError is caught; any other exception leaves the function with Printed
// unchanged.
std::string FMenuHarness::Read()
{
	std::string error;
	FPrintCapture capture;
	try
	{
		M_ParseMenuDefs();
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	Printed = capture.Text();
	return error;
}

// Lumps added with AddLump before this call are written too.
std::string FMenuHarness::ReadMenus(const std::string &engine, const std::string &base, const std::string &mod)
{
	OpenFiles(engine, base, mod);
	return Read();
}

DMenuDescriptor *FMenuHarness::Find(const char *name)
{
	// CheckKey gives a pointer to the stored value, or null when no descriptor of that name is
	// registered.
	DMenuDescriptor **desc = MenuDescriptors.CheckKey(FName(name));
	return desc != nullptr ? *desc : nullptr;
}

std::string DumpItemFields(DObject *item)
{
	std::string out;
	// Walks from the item's own class up to the root and puts each class's fields in front of
	// those already collected. For B derived from A, with field a in A and b in B, the result is "
	// a=... b=...".
	for (PClass *cls = item->GetClass(); cls != nullptr; cls = cls->Parent)
	{
		std::string own;
		for (const PField *field : cls->FieldList)
		{
			// Native fields are skipped, so only script-declared fields appear, each entry
			// starting with a space.
			if (field->FieldFlags & VFLAG_Native)
				continue;
			own += " " + Lower(field->Ident.GetChars()) + "=" +
			       FieldValue(field, reinterpret_cast<const uint8_t *>(item));
		}
		out = own + out;
	}
	return out;
}

std::string DumpDescriptor(DMenuDescriptor *desc)
{
	if (desc == nullptr)
		return "null\n";
	std::ostringstream out;
	out << desc->GetClass()->TypeIdent.GetChars() << " " << desc->mMenuName.GetChars() << "\n";
	out << "mNetgameMessage=\"" << desc->mNetgameMessage.GetChars() << "\"\n";
	out << "mClass=" << (desc->mClass != nullptr ? desc->mClass->TypeIdent.GetChars() : "null") << "\n";
	TArray<DMenuItemBase *> *items = nullptr;
	// dyn_cast gives null for other kinds, so at most one branch runs. Descriptors that are
	// neither kind get only the three common lines and no item lines.
	if (auto *list = dyn_cast<DListMenuDescriptor>(desc))
	{
		out << "mSelectedItem=" << list->mSelectedItem << "\n";
		out << "mSelectOfs=" << Number(list->mSelectOfsX) << "," << Number(list->mSelectOfsY) << "\n";
		out << "mSelector=" << list->mSelector.GetIndex() << "\n";
		out << "mDisplayTop=" << list->mDisplayTop << "\n";
		out << "mPos=" << Number(list->mXpos) << "," << Number(list->mYpos) << "\n";
		out << "mWindow=" << list->mWLeft << "," << list->mWRight << "\n";
		out << "mLinespacing=" << list->mLinespacing << "\n";
		out << "mAutoselect=" << list->mAutoselect << "\n";
		out << "mFont=" << (list->mFont != nullptr ? list->mFont->GetName().GetChars() : "null") << "\n";
		out << "mFontColor=" << list->mFontColor << "," << list->mFontColor2 << "\n";
		out << "mCenter=" << list->mCenter << "\n";
		items = &list->mItems;
	}
	else if (auto *option = dyn_cast<DOptionMenuDescriptor>(desc))
	{
		out << "mTitle=\"" << option->mTitle.GetChars() << "\"\n";
		out << "mSelectedItem=" << option->mSelectedItem << "\n";
		out << "mDrawTop=" << option->mDrawTop << "\n";
		out << "mScrollTop=" << option->mScrollTop << "\n";
		out << "mScrollPos=" << option->mScrollPos << "\n";
		out << "mIndent=" << option->mIndent << "\n";
		out << "mPosition=" << option->mPosition << "\n";
		out << "mDontDim=" << option->mDontDim << "\n";
		items = &option->mItems;
	}
	if (items != nullptr)
	{
		for (DMenuItemBase *item : *items)
		{
			// The item's fields follow its position on the same line, each with its own leading
			// space.
			out << "item " << item->GetClass()->TypeIdent.GetChars() << " action=" << item->mAction.GetChars()
			    << " pos=" << Number(item->mXpos) << "," << Number(item->mYpos) << DumpItemFields(item) << "\n";
		}
	}
	return out.str();
}

std::string MessageBoxFields(DMenu *menu)
{
	// Only a menu whose class is exactly MessageBoxMenu is read; null or any other class, derived
	// ones included, gives "".
	if (menu == nullptr || menu->GetClass()->TypeIdent != FName("MessageBoxMenu"))
		return "";
	PClass *cls = menu->GetClass();
	const auto *base = reinterpret_cast<const uint8_t *>(menu);
	// Looks the name up among the class's symbols and gives the field's address in this menu. When
	// no field is found it fails the case and gives null.
	auto at = [&](const char *name) -> const uint8_t * {
		auto *field = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return field != nullptr ? base + field->FieldOffset : nullptr;
	};
	const uint8_t *text = at("mMessage"), *mode = at("mMessageMode"), *action = at("mAction"), *handler = at("mHandler");
	if (text == nullptr || mode == nullptr || action == nullptr || handler == nullptr)
		return "?";
	// The result is message|mode|action, with "|handler" appended when the handler is set, as in
	// "Quit?|1|QuitGame|handler". Any missing field gives "?" instead.
	std::string out = reinterpret_cast<const FString *>(text)->GetChars();
	out += "|" + std::to_string(*reinterpret_cast<const int *>(mode));
	out += std::string("|") + reinterpret_cast<const FName *>(action)->GetChars();
	if (*reinterpret_cast<void *const *>(handler) != nullptr)
		out += "|handler";
	return out;
}
