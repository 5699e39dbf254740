// Compiled script modules: reading a module's bytes, its script directory,
// functions, strings, map variables and arrays, and linking it to the
// libraries it imports from.
//
// A module comes from map data and is untrusted: the interpreter runs code
// straight out of it, so every offset, count and name read here is bounded
// by the module's data or by the chunk it lies in.

#include "acs/p_acs.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"

// The loaded modules in load order. A module's position here sets its LibraryBase, and
// StaticUnloadModules deletes the modules in this list, so nothing else may free them.
TArray<FBehavior *> FBehavior::StaticModules;

namespace
{

// The key of scrambled string tables: byte j of the string at payload
// offset s is XORed with the low byte of (s * key + j / 2).
constexpr uint32_t STRE_KEY = 207;

// All map arrays of one module together; more cannot come from a sane
// compiler and would only let a module allocate without limit.
constexpr uint64_t MAX_ARRAY_ELEMENTS = uint64_t(1) << 24;

// Integers of a module lie at any alignment; they are read byte by byte.
uint32_t ReadU32(const uint8_t *at)
{
	// Little-endian: the bytes 01 02 00 00 give 513.
	return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

uint16_t ReadU16(const uint8_t *at)
{
	return uint16_t(at[0] | (at[1] << 8));
}

int16_t ReadS16(const uint8_t *at)
{
	// The sign comes from the top bit. The bytes FF FF read as 65535 and become -1, the form that
	// script numbers below zero take.
	return int16_t(ReadU16(at));
}

// Unescapes a string in place that may lack its terminator within room
// bytes; such a string is treated as ending there.
void UnescapeInPlace(uint8_t *text, size_t room)
{
	char *str = reinterpret_cast<char *>(text);
	// If a terminator lies within room, the string is unescaped where it lies.
	if (memchr(str, 0, room) != nullptr)
	{
		strbin(str);
		return;
	}
	// Otherwise the room bytes are copied into a std::string, whose own terminator stops strbin at
	// room. The result is copied back and the rest of room is zero-filled, so the string then ends
	// inside it.
	std::string copy(str, room);
	const size_t length = strbin(copy.data());
	memcpy(str, copy.data(), length);
	if (length < room)
		memset(str + length, 0, room - length);
}

// A script's description in messages: its number, or its name in quotes.
FString ScriptPresentation(int number)
{
	FString text;
	// Negative numbers hold a negated name index. -7 prints the text of FName 7 in quotes, and 7
	// prints "script 7".
	if (number < 0)
		text.Format("\"%s\"", FName(-number).GetChars());
	else
		text.Format("script %d", number);
	return text;
}

// Lays out local arrays one after another from start; the sizes are the
// uint32 values at sizes. Returns the end of the last one.
uint64_t LayOutLocalArrays(ACSLocalArrays &arrays, const uint8_t *sizes, uint32_t count, uint64_t start)
{
	arrays.Count = count;
	arrays.Info = std::make_unique<LocalArrayInfo[]>(count);
	uint64_t offset = start;
	for (uint32_t i = 0; i < count; i++)
	{
		// Each array starts where the one before ended. With start 20 and sizes 3 and 5, the
		// offsets are 20 and 23 and the result is 28, which callers store as the new count of
		// locals.
		arrays.Info[i].Size = ReadU32(sizes + 4 * i);
		arrays.Info[i].Offset = uint32_t(offset);
		offset += arrays.Info[i].Size;
	}
	return offset;
}

} // namespace

//===========================================================================
// Local arrays
//===========================================================================

int32_t *ACSLocalArrays::Element(ACSLocalVariables &locals, int arraynum, int index) const
{
	// The unsigned casts turn a negative array number or index into a large value, so one
	// comparison rejects both. Such an access reads 0 in Get and is dropped in Set.
	if (unsigned(arraynum) >= Count || unsigned(index) >= Info[arraynum].Size)
		return nullptr;
	const uint64_t position = uint64_t(Info[arraynum].Offset) + unsigned(index);
	// The layout comes from the module, so the position is also checked against the locals
	// actually allocated. Past them, the VM stops with an error instead of returning nullptr.
	if (position >= locals.Count)
		I_Error("Out of bounds access to local variables in ACS VM");
	return &locals.Memory[position];
}

int32_t ACSLocalArrays::Get(ACSLocalVariables &locals, int arraynum, int index) const
{
	const int32_t *element = Element(locals, arraynum, index);
	return element != nullptr ? *element : 0;
}

void ACSLocalArrays::Set(ACSLocalVariables &locals, int arraynum, int index, int32_t value)
{
	int32_t *element = Element(locals, arraynum, index);
	if (element != nullptr)
		*element = value;
}

//===========================================================================
// Module list
//===========================================================================

FBehavior *FBehavior::StaticLoadModule(int lumpnum, FileReader *reader, int length)
{
	// With neither a lump nor a reader there is nothing to read.
	if (lumpnum == -1 && reader == nullptr)
		return nullptr;
	// A module already loaded from the same lump is returned instead of a second copy. This keeps
	// one instance of each library, with one set of map variables.
	for (FBehavior *module : StaticModules)
	{
		if (module->SourceLump == lumpnum)
			return module;
	}
	auto module = std::make_unique<FBehavior>();
	bool loaded;
	try
	{
		loaded = module->Init(lumpnum, reader, length);
	}
	catch (...)
	{
		// An error while linking leaves the module in the list, which then
		// owns it like every other: the modules loaded after it keep their
		// indexes until the whole list is unloaded.
		if (StaticModules.Find(module.get()) < StaticModules.Size())
			module.release();
		throw;
	}
	// Init joins the list only after every check that can return false. A rejected module is
	// therefore freed here by the unique_ptr without touching the list.
	if (!loaded)
	{
		Printf("\034G%s: invalid ACS module\n", lumpnum >= 0 ? Wads.GetLumpFullName(lumpnum) : "BEHAVIOR");
		return nullptr;
	}
	// The module list owns it from here.
	return module.release();
}

void FBehavior::StaticLoadDefaultModules()
{
	int lastlump = 0;
	int lump;
	// FindLump continues from lastlump, so every LOADACS lump is read in turn. Each token in a
	// lump names a library in the ACS namespace, and the libraries load in the order listed.
	while ((lump = Wads.FindLump("LOADACS", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
		{
			const int acslump = Wads.CheckNumForName(sc.TokenText, NAMESPACE_ACS);
			if (acslump < 0)
			{
				Printf("\034GCould not find autoloaded ACS library %s\n", sc.TokenText);
				continue;
			}
			StaticLoadModule(acslump);
		}
	}
}

// Deleting from the end means each module's destructor finds itself last and pops its own entry.
// Clear then leaves the list empty in any case.
void FBehavior::StaticUnloadModules()
{
	// Imports point into earlier modules, so the latest go first.
	for (unsigned i = StaticModules.Size(); i-- > 0;)
		delete StaticModules[i];
	StaticModules.Clear();
}

bool FBehavior::StaticCheckAllGood()
{
	// The loop stops at the first bad module, so only that module's missing functions get printed.
	for (FBehavior *module : StaticModules)
	{
		if (!module->IsGood())
			return false;
	}
	return true;
}

FBehavior *FBehavior::StaticGetModule(int lib)
{
	// lib is a module's position in the list. A negative value wraps to a large unsigned number
	// and gives nullptr.
	return unsigned(lib) < StaticModules.Size() ? StaticModules[lib] : nullptr;
}

const ScriptPtr *FBehavior::StaticFindScript(int script, FBehavior *&module)
{
	// Modules are searched in load order, so when two define the same number the earliest loaded
	// one is found. module is set only on success.
	for (FBehavior *candidate : StaticModules)
	{
		const ScriptPtr *code = candidate->FindScript(script);
		if (code != nullptr)
		{
			module = candidate;
			return code;
		}
	}
	return nullptr;
}

int FBehavior::SortScripts(const ScriptPtr &a, const ScriptPtr &b)
{
	// A negative result orders a first. Named scripts carry negative numbers, so they sort ahead
	// of all numbered ones.
	return a.Number - b.Number;
}

//===========================================================================
// Construction and loading
//===========================================================================

FBehavior::FBehavior()
{
	// Every slot starts out pointing at the module's own storage. LinkMapVars later redirects
	// imported variables into a library.
	for (int i = 0; i < NUM_MAPVARS; i++)
	{
		MapVarStorage[i] = 0;
		MapVarSlots[i] = &MapVarStorage[i];
	}
}

FBehavior::~FBehavior()
{
	// A module that failed after joining the list leaves it again; only
	// the latest can fail, so no other module's index moves.
	if (StaticModules.Size() > 0 && StaticModules.Last() == this)
		StaticModules.Pop();
}

bool FBehavior::Init(int lumpnum, FileReader *reader, int length)
{
	// The bytes and the first chunk must be known before the table and array checks. Both checks
	// run before the module joins the list, so a failure leaves the list untouched.
	if (!ReadModule(lumpnum, reader, length) || !LocateChunks())
		return false;
	if (ModuleFormat == 0 ? !CheckBasicTables() : !CheckArraySizes())
		return false;

	// Example: the third module loaded (index 2) gets 2 << 20 = 2097152. ConvertLibraryStrings ORs
	// this value into the array elements tagged 2.
	LibraryBase = int(StaticModules.Size()) << 20;
	StaticModules.Push(this);
	// A module read from a reader is named BEHAVIOR. A lump module takes its lump name, cut to
	// eight characters.
	if (reader != nullptr)
		strcpy(ModuleName, "BEHAVIOR");
	else
	{
		Wads.GetLumpName(ModuleName, lumpnum);
		ModuleName[8] = 0;
	}

	LoadScriptsDirectory();
	LoadStrings();
	// A basic module has only a directory and strings. The chunk-based steps below apply only to
	// enhanced modules.
	if (ModuleFormat == 0)
	{
		DPrintf(3, "Loaded %d scripts, %d functions\n", ScriptCount, FunctionCount);
		return true;
	}
	// Map variables load before arrays, because LoadArrays writes array numbers into them. Both
	// load before ConvertLibraryStrings rewrites their values, and only a module that is not first
	// in the list converts. Libraries load before linking, and import i is passed as i + 1, the
	// one-based number that functions store in ImportNum.
	LoadFunctions();
	LoadJumpTargets();
	LoadMapVars();
	LoadArrays();
	if (LibraryBase != 0)
		ConvertLibraryStrings();
	LoadLibraries();
	for (unsigned i = 0; i < Imports.Size(); i++)
		LinkLibrary(Imports[i], i + 1);
	DPrintf(3, "Loaded %d scripts, %d functions\n", ScriptCount, FunctionCount);
	return true;
}

bool FBehavior::ReadModule(int lumpnum, FileReader *reader, int length)
{
	// SourceLump is set even when reading from a reader, because StaticLoadModule and
	// LoadLibraries match modules by it.
	SourceLump = lumpnum;
	if (reader == nullptr)
	{
		if (lumpnum < 0 || lumpnum >= Wads.GetNumLumps())
			return false;
		length = Wads.LumpLength(lumpnum);
	}
	// Anything under 32 bytes is rejected before reading. The header reads below need at least the
	// first eight bytes.
	if (length < 32)
		return false;

	// One zero byte behind the data ends any string that runs to the end.
	Data = std::make_unique<uint8_t[]>(size_t(length) + 1);
	Data[length] = 0;
	if (reader == nullptr)
		Wads.ReadLump(lumpnum, Data.get());
	else if (reader->Read(Data.get(), length) != length)
		return false;
	DataSize = length;

	// The fourth byte picks the format: zero for the basic layout, and 'E' or 'e' for the two
	// enhanced ones. ModuleFormat 3 never comes from the data; linking sets it when it finds a
	// mismatch.
	if (memcmp(Data.get(), "ACS", 3) != 0)
		return false;
	switch (Data[3])
	{
	case 0:
		ModuleFormat = 0;
		break;
	case 'E':
		ModuleFormat = 1;
		break;
	case 'e':
		ModuleFormat = 2;
		break;
	default:
		return false;
	}
	return true;
}

bool FBehavior::LocateChunks()
{
	// In an enhanced module this word is the offset of the first chunk. In a basic one it is the
	// offset of the script directory.
	const uint32_t offset = ReadU32(&Data[4]);
	if (ModuleFormat != 0)
	{
		LongScriptEntries = true;
		// The offset is clamped to the data end, so an offset past it makes every chunk search
		// find nothing instead of reading outside.
		FirstChunk = Data.get() + std::min<uint32_t>(offset, uint32_t(DataSize));
		return true;
	}
	// A plain basic module has no chunks. Placing FirstChunk at the data end makes every chunk
	// search fail.
	FirstChunk = Data.get() + DataSize;
	// An enhanced module may hide behind a basic header for older readers;
	// its marker and the offset of its first chunk lie just before the
	// basic directory.
	if (offset > 23 && offset <= uint32_t(DataSize))
	{
		// Example: a directory at offset 100 puts the marker at bytes 96 to 99 and the chunk
		// offset at 92 to 95. DataSize becomes 92, so chunk walks stop before this trailer.
		// LongScriptEntries stays false on this path, so script entries here are read as 8 bytes.
		const uint8_t *marker = &Data[offset - 4];
		if (memcmp(marker, "ACSE", 4) == 0 || memcmp(marker, "ACSe", 4) == 0)
		{
			ModuleFormat = marker[3] == 'E' ? 1 : 2;
			DataSize = int(offset - 8);
			FirstChunk = Data.get() + std::min<uint32_t>(ReadU32(&Data[offset - 8]), uint32_t(DataSize));
		}
	}
	return true;
}

bool FBehavior::CheckBasicTables() const
{
	// These bounds let LoadBasicDirectory and LoadStrings read without further checks. The
	// directory count, its 12-byte entries, the string count and its 4-byte offsets must all lie
	// in the data. The sums are done in 64 bits so that large counts cannot wrap.
	const uint64_t directory = ReadU32(&Data[4]);
	if (directory + 4 > uint64_t(DataSize))
		return false;
	const uint64_t table = directory + 4 + 12 * uint64_t(ReadU32(&Data[directory]));
	if (table + 4 > uint64_t(DataSize))
		return false;
	return table + 4 + 4 * uint64_t(ReadU32(&Data[table])) <= uint64_t(DataSize);
}

bool FBehavior::CheckArraySizes() const
{
	const uint8_t *aray = FindChunk(MAKE_ID('A', 'R', 'A', 'Y'));
	if (aray == nullptr)
		return true;
	// Each ARAY entry is 8 bytes: a map variable, then an element count. The sum of the counts is
	// what LoadArrays will allocate.
	const uint32_t count = ChunkLength(aray) / 8;
	uint64_t total = 0;
	for (uint32_t i = 0; i < count; i++)
		total += ReadU32(aray + 8 + 8 * i + 4);
	return total <= MAX_ARRAY_ELEMENTS;
}

//===========================================================================
// Chunks
//===========================================================================

uint32_t FBehavior::ChunkLength(const uint8_t *chunk) const
{
	// A chunk is an 8-byte header, made of its id and this payload length, followed by the
	// payload.
	return ReadU32(chunk + 4);
}

// The first whole chunk of the id from chunk on; a chunk that does not fit
// the data ends the walk.
const uint8_t *FBehavior::FindChunkFrom(const uint8_t *chunk, uint32_t id) const
{
	if (chunk == nullptr)
		return nullptr;
	uint64_t offset = uint64_t(chunk - Data.get());
	while (offset + 8 <= uint64_t(DataSize))
	{
		// Each step needs a whole header. A length that overruns the data stops the walk, so every
		// chunk returned lies fully inside DataSize.
		const uint8_t *at = Data.get() + offset;
		const uint64_t next = offset + 8 + ReadU32(at + 4);
		if (next > uint64_t(DataSize))
			return nullptr;
		if (ReadU32(at) == id)
			return at;
		offset = next;
	}
	return nullptr;
}

const uint8_t *FBehavior::FindChunk(uint32_t id) const
{
	return FindChunkFrom(FirstChunk, id);
}

const uint8_t *FBehavior::NextChunk(const uint8_t *chunk) const
{
	// The search continues just past this chunk's payload for the next chunk with the same id.
	// SARY, FARY, MINI, AINI and ATAG repeat in this way.
	return FindChunkFrom(chunk + 8 + ChunkLength(chunk), ReadU32(chunk));
}

uint32_t FBehavior::NameCount(const uint8_t *names) const
{
	// A name chunk's payload is a count followed by offsets from the payload start. The count is
	// capped by how many offsets fit: a 20-byte payload holds at most 4, whatever its count says.
	const uint32_t length = ChunkLength(names);
	if (length < 4)
		return 0;
	return std::min(ReadU32(names + 8), (length - 4) / 4);
}

// Name index of a name chunk; an offset outside the chunk is no name, and
// a name without its terminator ends with the chunk.
FString FBehavior::NameInChunk(const uint8_t *names, uint32_t index) const
{
	if (index >= NameCount(names))
		return FString();
	const uint32_t length = ChunkLength(names);
	const uint32_t offset = ReadU32(names + 12 + 4 * index);
	if (offset >= length)
		return FString();
	const char *text = reinterpret_cast<const char *>(names + 8 + offset);
	return FString(text, strnlen(text, length - offset));
}

int FBehavior::FindStringInChunk(const uint8_t *names, const char *varname) const
{
	if (names == nullptr)
		return -1;
	const uint32_t count = NameCount(names);
	const uint32_t length = ChunkLength(names);
	for (uint32_t i = 0; i < count; i++)
	{
		const uint32_t offset = ReadU32(names + 12 + 4 * i);
		if (offset >= length)
			continue;
		const char *text = reinterpret_cast<const char *>(names + 8 + offset);
		const size_t textlength = strnlen(text, length - offset);
		// Matching ignores case but must cover the whole name, so "foo" does not match "foobar".
		// The first matching index is returned.
		if (strlen(varname) == textlength && strncasecmp(text, varname, textlength) == 0)
			return int(i);
	}
	return -1;
}

int FBehavior::FindFunctionName(const char *funcname) const
{
	return FindStringInChunk(FindChunk(MAKE_ID('F', 'N', 'A', 'M')), funcname);
}

int FBehavior::FindMapVarName(const char *varname) const
{
	return FindStringInChunk(FindChunk(MAKE_ID('M', 'E', 'X', 'P')), varname);
}

int FBehavior::FindMapArray(const char *arrayname) const
{
	// LoadArrays and LinkArrays store an array's number in its map variable, so the value read is
	// an index into the array table. An unknown name gives -1.
	const int var = FindMapVarName(arrayname);
	return unsigned(var) < NUM_MAPVARS ? MapVarStorage[var] : -1;
}

FString FBehavior::GetFunctionName(int funcnum) const
{
	const uint8_t *fnam = FindChunk(MAKE_ID('F', 'N', 'A', 'M'));
	// Functions with no name, and modules with no FNAM chunk, are shown by number.
	if (fnam != nullptr && unsigned(funcnum) < NameCount(fnam))
		return NameInChunk(fnam, funcnum);
	FString name;
	name.Format("Function %d", funcnum);
	return name;
}

//===========================================================================
// Script directory
//===========================================================================

void FBehavior::LoadScriptsDirectory()
{
	// FindScript is a binary search, so the directory is sorted before duplicates are checked and
	// before chunks are matched by number. Chunks therefore refer to named scripts by their raw
	// negative numbers. Names change the numbers, so ApplyScriptNames sorts once more.
	if (ModuleFormat == 0)
		LoadBasicDirectory();
	else
		LoadEnhancedDirectory();
	SortDirectory();
	if (ModuleFormat == 0)
	{
		ReportDuplicateScripts();
		return;
	}
	ApplyScriptChunks();
	ApplyScriptNames();
}

void FBehavior::LoadBasicDirectory()
{
	// CheckBasicTables has already bounded the directory and its entries.
	const uint8_t *directory = &Data[ReadU32(&Data[4])];
	ScriptCount = int(ReadU32(directory));
	ScriptDirectory = std::make_unique<ScriptPtr[]>(ScriptCount);
	for (int i = 0; i < ScriptCount; i++)
	{
		const uint8_t *entry = directory + 4 + 12 * i;
		ScriptPtr &script = ScriptDirectory[i];
		const uint32_t numberAndType = ReadU32(entry);
		// The first word holds the type and the number together: 2005 gives script 5 of type 2.
		// Every basic script gets 20 locals.
		script.Number = int(numberAndType % 1000);
		script.Type = uint8_t(numberAndType / 1000);
		script.Address = ReadU32(entry + 4);
		script.ArgCount = uint8_t(ReadU32(entry + 8));
		script.VarCount = 20;
		script.Flags = 0;
	}
}

void FBehavior::LoadEnhancedDirectory()
{
	const uint8_t *sptr = FindChunk(MAKE_ID('S', 'P', 'T', 'R'));
	if (sptr == nullptr)
		return;
	// An 8-byte entry packs the number, type, argument count and address. A 12-byte entry keeps
	// the type in byte 2 and gives the argument count its own word. Trailing bytes short of a
	// whole entry are ignored.
	const uint32_t entrySize = LongScriptEntries ? 12 : 8;
	ScriptCount = int(ChunkLength(sptr) / entrySize);
	ScriptDirectory = std::make_unique<ScriptPtr[]>(ScriptCount);
	for (int i = 0; i < ScriptCount; i++)
	{
		const uint8_t *entry = sptr + 8 + entrySize * i;
		ScriptPtr &script = ScriptDirectory[i];
		script.Number = ReadS16(entry);
		script.Type = entry[2];
		if (LongScriptEntries)
		{
			script.Address = ReadU32(entry + 4);
			script.ArgCount = uint8_t(ReadU32(entry + 8));
		}
		else
		{
			script.ArgCount = entry[3];
			script.Address = ReadU32(entry + 4);
		}
		script.VarCount = 20;
		script.Flags = 0;
	}
}

void FBehavior::SortDirectory()
{
	// stable_sort keeps entries with equal numbers in directory order. ReportDuplicateScripts and
	// FindScript both look at that order.
	std::stable_sort(ScriptDirectory.get(), ScriptDirectory.get() + ScriptCount,
	    [](const ScriptPtr &a, const ScriptPtr &b) { return SortScripts(a, b) < 0; });
}

void FBehavior::ReportDuplicateScripts()
{
	// After sorting, duplicates are neighbours. After the swap, a type 0 entry sits first in its
	// pair, which is the entry FindScript returns.
	for (int i = 0; i + 1 < ScriptCount; i++)
	{
		if (ScriptDirectory[i].Number != ScriptDirectory[i + 1].Number)
			continue;
		Printf("\034I%s appears more than once.\n", ScriptPresentation(ScriptDirectory[i].Number).GetChars());
		// An open script and another of the same number: the open one is
		// the one to run.
		if (ScriptDirectory[i + 1].Type == 0)
			std::swap(ScriptDirectory[i], ScriptDirectory[i + 1]);
	}
}

void FBehavior::ApplyScriptChunks()
{
	// SFLG and SVCT entries are 4 bytes: a signed 16-bit script number, then a 16-bit value.
	// Numbers that match no script are skipped.
	if (const uint8_t *sflg = FindChunk(MAKE_ID('S', 'F', 'L', 'G')))
	{
		const uint32_t count = ChunkLength(sflg) / 4;
		for (uint32_t i = 0; i < count; i++)
		{
			if (ScriptPtr *script = FindScript(ReadS16(sflg + 8 + 4 * i)))
				script->Flags = ReadU16(sflg + 8 + 4 * i + 2);
		}
	}
	if (const uint8_t *svct = FindChunk(MAKE_ID('S', 'V', 'C', 'T')))
	{
		const uint32_t count = ChunkLength(svct) / 4;
		for (uint32_t i = 0; i < count; i++)
		{
			if (ScriptPtr *script = FindScript(ReadS16(svct + 8 + 4 * i)))
				script->VarCount = ReadU16(svct + 8 + 4 * i + 2);
		}
	}
	// SARY runs after SVCT because local arrays go after the script's plain locals. Its payload is
	// a script number followed by 4-byte sizes, so a 10-byte payload gives (10 - 2) / 4 = 2
	// arrays. A payload of 5 bytes or less holds none.
	for (const uint8_t *sary = FindChunk(MAKE_ID('S', 'A', 'R', 'Y')); sary != nullptr; sary = NextChunk(sary))
	{
		const uint32_t length = ChunkLength(sary);
		if (length <= 5)
			continue;
		ScriptPtr *script = FindScript(ReadS16(sary + 8));
		if (script == nullptr)
			continue;
		const uint16_t count = uint16_t((length - 2) / 4);
		script->VarCount = uint16_t(LayOutLocalArrays(script->LocalArrays, sary + 10, count, script->VarCount));
	}
}

void FBehavior::ApplyScriptNames()
{
	const uint8_t *snam = FindChunk(MAKE_ID('S', 'N', 'A', 'M'));
	if (snam == nullptr)
		return;
	// The names are unescaped inside the chunk first, so NameInChunk returns the final text.
	const uint32_t count = NameCount(snam);
	const uint32_t length = ChunkLength(snam);
	for (uint32_t i = 0; i < count; i++)
	{
		const uint32_t offset = ReadU32(snam + 12 + 4 * i);
		if (offset < length)
			UnescapeInPlace(Mutable(snam + 8 + offset), length - offset);
	}
	for (int i = 0; i < ScriptCount; i++)
	{
		ScriptPtr &script = ScriptDirectory[i];
		if (script.Number >= 0)
			continue;
		// A named script's raw number counts down from -1: -1 is name 0 and -3 is name 2. It
		// becomes the negated index of its FName, the form that ScriptPresentation reads.
		const uint32_t k = uint32_t(-1 - script.Number);
		if (k >= count)
			continue;
		const FString name = NameInChunk(snam, k);
		script.Number = -FName(name.GetChars(), name.Len(), false).GetIndex();
	}
	SortDirectory();
}

// A plain binary search: among equal numbers the one it meets may be any,
// and only the entry right before it is tried, as modules expect.
const ScriptPtr *FBehavior::FindScript(int number) const
{
	size_t low = 0;
	size_t high = size_t(ScriptCount);
	while (low < high)
	{
		// Example: with entries 3, 5, 5, 9 and number 5, middle 2 finds a 5. Entry 1 is also 5, so
		// entry 1 is returned.
		const size_t middle = (low + high) / 2;
		const int found = ScriptDirectory[middle].Number;
		if (number < found)
			high = middle;
		else if (number > found)
			low = middle + 1;
		else
			return middle > 0 && ScriptDirectory[middle - 1].Number == number ? &ScriptDirectory[middle - 1]
			                                                                    : &ScriptDirectory[middle];
	}
	return nullptr;
}

ScriptPtr *FBehavior::FindScript(int number)
{
	// The non-const form shares the same search and lets callers edit the entry, as
	// ApplyScriptChunks does.
	return const_cast<ScriptPtr *>(std::as_const(*this).FindScript(number));
}

//===========================================================================
// Strings
//===========================================================================

void FBehavior::UnencryptStrings()
{
	// Each decoded chunk is renamed to STRL, so searching again from the start finds the next STRE
	// until none is left.
	for (const uint8_t *chunk = FindChunk(MAKE_ID('S', 'T', 'R', 'E')); chunk != nullptr;
	     chunk = FindChunk(MAKE_ID('S', 'T', 'R', 'E')))
	{
		uint8_t *payload = Mutable(chunk + 8);
		const uint32_t length = ChunkLength(chunk);
		// Word 1 of the payload holds the string count, and the offsets start at byte 12. The
		// count is capped to the offsets that fit in the chunk.
		const uint32_t count = length < 12 ? 0 : std::min(ReadU32(payload + 4), (length - 12) / 4);
		for (uint32_t i = 0; i < count; i++)
		{
			const uint32_t start = ReadU32(payload + 12 + 4 * i);
			// Offsets count from the payload start. Decoding stops at the first byte that turns
			// into zero, or at the chunk end if none does.
			for (uint32_t j = 0; uint64_t(start) + j < length; j++)
			{
				uint8_t &byte = payload[start + j];
				byte ^= uint8_t(start * STRE_KEY + j / 2);
				if (byte == 0)
					break;
			}
		}
		memcpy(Mutable(chunk), "STRL", 4);
	}
}

void FBehavior::UnescapeStringTable(uint8_t *table, uint32_t tableSize, bool enhanced)
{
	// An enhanced table keeps its count at byte 4 and its offsets from byte 12, relative to the
	// payload. The basic table keeps its count first and its offsets from byte 4, relative to the
	// data start.
	const uint32_t header = enhanced ? 12 : 4;
	if (tableSize < header)
		return;
	const uint32_t count = std::min(ReadU32(table + (enhanced ? 4 : 0)), (tableSize - header) / 4);
	const uint64_t base = enhanced ? uint64_t(table - Data.get()) : 0;
	for (uint32_t i = 0; i < count; i++)
	{
		const uint64_t offset = base + ReadU32(table + header + 4 * i);
		// Each string may run on to the data end, and UnescapeInPlace makes sure it ends within
		// that room.
		if (offset < uint64_t(DataSize))
			UnescapeInPlace(&Data[offset], size_t(DataSize - offset));
	}
}

void FBehavior::LoadStrings()
{
	if (ModuleFormat == 0)
	{
		// The basic string table follows the directory right after its 12-byte entries, and
		// CheckBasicTables has bounded both.
		StringTableOffset = int(ReadU32(&Data[4]) + 4 + 12 * ScriptCount);
		UnescapeStringTable(&Data[StringTableOffset], uint32_t(DataSize - StringTableOffset), false);
		return;
	}
	// Decoding must come first, because it turns the STRE chunks into the STRL chunk searched
	// next.
	UnencryptStrings();
	const uint8_t *strl = FindChunk(MAKE_ID('S', 'T', 'R', 'L'));
	if (strl == nullptr)
		return;
	StringTableOffset = int(strl + 8 - Data.get());
	UnescapeStringTable(Mutable(strl + 8), ChunkLength(strl), true);
}

const char *FBehavior::LookupString(uint32_t index) const
{
	// 0 means no string table was found.
	if (StringTableOffset == 0)
		return nullptr;
	const uint8_t *table = &Data[StringTableOffset];
	uint64_t offset;
	if (ModuleFormat == 0)
	{
		if (index >= ReadU32(table))
			return nullptr;
		offset = ReadU32(table + 4 + 4 * index);
	}
	else
	{
		// The 4 bytes before the payload hold its chunk length. It caps the count the same way as
		// when the table was unescaped.
		const uint32_t length = ReadU32(table - 4);
		if (length < 12 || index >= std::min(ReadU32(table + 4), (length - 12) / 4))
			return nullptr;
		offset = uint64_t(StringTableOffset) + ReadU32(table + 12 + 4 * index);
	}
	if (offset >= uint64_t(DataSize))
		return nullptr;
	return reinterpret_cast<const char *>(&Data[offset]);
}

//===========================================================================
// Functions and jump targets
//===========================================================================

void FBehavior::LoadFunctions()
{
	const uint8_t *func = FindChunk(MAKE_ID('F', 'U', 'N', 'C'));
	if (func != nullptr)
	{
		// A FUNC entry is 8 bytes: argument count, local count, a has-return-value byte, an import
		// number and a 32-bit address. FunctionProfiles holds one entry per function.
		FunctionCount = int(ChunkLength(func) / 8);
		Functions = std::make_unique<ModuleFunction[]>(FunctionCount);
		FunctionProfiles = std::make_unique<ACSProfileInfo[]>(FunctionCount);
		for (int i = 0; i < FunctionCount; i++)
		{
			const uint8_t *entry = func + 8 + 8 * i;
			ModuleFunction &function = Functions[i];
			function.ArgCount = entry[0];
			function.LocalCount = entry[1];
			function.HasReturnValue = entry[2];
			function.ImportNum = entry[3];
			function.Address = ReadU32(entry + 4);
		}
	}
	for (const uint8_t *fary = FindChunk(MAKE_ID('F', 'A', 'R', 'Y')); fary != nullptr; fary = NextChunk(fary))
	{
		const uint32_t length = ChunkLength(fary);
		// A FARY payload is a 16-bit function index followed by 4-byte array sizes.
		const uint16_t index = ReadU16(fary + 8);
		if (length <= 5 || index >= FunctionCount)
			continue;
		ModuleFunction &function = Functions[index];
		// Arrays go after the arguments and plain locals, and LocalCount grows to cover them. With
		// 2 arguments, 3 locals and one array of 4, the array starts at 5, the layout ends at 9,
		// and LocalCount becomes 7.
		const uint64_t end = LayOutLocalArrays(function.LocalArrays, fary + 10, (length - 2) / 4,
		    uint64_t(function.LocalCount) + function.ArgCount);
		function.LocalCount = uint32_t(end - function.ArgCount);
	}
}

void FBehavior::LoadJumpTargets()
{
	const uint8_t *jump = FindChunk(MAKE_ID('J', 'U', 'M', 'P'));
	if (jump == nullptr)
		return;
	// The payload is a list of 32-bit addresses, kept in order.
	const uint32_t count = ChunkLength(jump) / 4;
	for (uint32_t i = 0; i < count; i++)
		JumpTargets.Push(ReadU32(jump + 8 + 4 * i));
}

ModuleFunction *FBehavior::GetFunction(int funcnum, FBehavior *&module)
{
	FBehavior *current = this;
	// Imports may be damaged into a cycle; no sane chain is longer than the
	// module list.
	unsigned steps = 0;
	// An index outside the current module's functions ends the walk with nullptr.
	while (unsigned(funcnum) < unsigned(current->FunctionCount))
	{
		ModuleFunction *function = &current->Functions[funcnum];
		if (function->ImportNum == 0)
		{
			module = current;
			return function;
		}
		// ImportNum is a one-based index into Imports, and an imported entry's Address holds the
		// function's index in that library. The walk repeats there until it reaches the module
		// that defines the function.
		if (function->ImportNum > current->Imports.Size() || ++steps > StaticModules.Size())
			return nullptr;
		funcnum = int(function->Address);
		current = current->Imports[function->ImportNum - 1];
	}
	return nullptr;
}

//===========================================================================
// Map variables and arrays
//===========================================================================

void FBehavior::LoadMapVars()
{
	// Storage is cleared before the MINI values are applied, so variables without a value start at
	// 0.
	memset(MapVarStorage, 0, sizeof(MapVarStorage));
	for (const uint8_t *mini = FindChunk(MAKE_ID('M', 'I', 'N', 'I')); mini != nullptr; mini = NextChunk(mini))
	{
		const uint32_t length = ChunkLength(mini);
		if (length < 4)
			continue;
		// Each MINI payload is a first variable number followed by values for consecutive
		// variables. First 10 with three values sets variables 10, 11 and 12; any past NUM_MAPVARS
		// are dropped.
		const uint64_t first = ReadU32(mini + 8);
		const uint32_t count = (length - 4) / 4;
		for (uint32_t i = 0; i < count && first + i < NUM_MAPVARS; i++)
			MapVarStorage[first + i] = int32_t(ReadU32(mini + 12 + 4 * i));
	}
	// Every slot is reset to the module's own storage. LinkMapVars redirects the imported ones
	// later.
	for (int i = 0; i < NUM_MAPVARS; i++)
		MapVarSlots[i] = &MapVarStorage[i];
}

void FBehavior::LoadArrays()
{
	if (const uint8_t *aray = FindChunk(MAKE_ID('A', 'R', 'A', 'Y')))
	{
		// Each entry's map variable gets the array's number, which is how FindMapArray, AINI and
		// the string chunks find the array.
		OwnArrayCount = int(ChunkLength(aray) / 8);
		OwnArrays = std::make_unique<ModuleArray[]>(OwnArrayCount);
		for (int i = 0; i < OwnArrayCount; i++)
		{
			const uint8_t *entry = aray + 8 + 8 * i;
			const uint32_t var = ReadU32(entry);
			if (var < NUM_MAPVARS)
				MapVarStorage[var] = i;
			// The sizes together are bounded when the module is accepted.
			OwnArrays[i].ArraySize = ReadU32(entry + 4);
			OwnArrays[i].Elements = std::make_unique<int32_t[]>(OwnArrays[i].ArraySize);
		}
	}
	for (const uint8_t *aini = FindChunk(MAKE_ID('A', 'I', 'N', 'I')); aini != nullptr; aini = NextChunk(aini))
	{
		const uint32_t length = ChunkLength(aini);
		if (length < 4)
			continue;
		// AINI gives the array's map variable and its initial values. Values beyond the array's
		// size are ignored.
		const uint32_t var = ReadU32(aini + 8);
		if (var >= NUM_MAPVARS)
			continue;
		const uint32_t arraynum = uint32_t(MapVarStorage[var]);
		if (arraynum >= uint32_t(OwnArrayCount))
			continue;
		ModuleArray &array = OwnArrays[arraynum];
		const uint32_t count = std::min(array.ArraySize, (length - 4) / 4);
		for (uint32_t i = 0; i < count; i++)
			array.Elements[i] = int32_t(ReadU32(aini + 12 + 4 * i));
	}

	// Imported arrays take the table slots after the module's own. Those slots stay null until
	// LinkArrays fills them, and GetArrayVal and SetArrayVal treat a null slot as absent.
	uint32_t imported = 0;
	if (const uint8_t *aimp = FindChunk(MAKE_ID('A', 'I', 'M', 'P')); aimp != nullptr && ChunkLength(aimp) >= 4)
	{
		// Each record takes at least its two numbers.
		imported = std::min(ReadU32(aimp + 8), (ChunkLength(aimp) - 4) / 8);
	}
	ArrayTableCount = OwnArrayCount + int(imported);
	ArrayTable = std::make_unique<ModuleArray *[]>(ArrayTableCount);
	for (int i = 0; i < OwnArrayCount; i++)
		ArrayTable[i] = &OwnArrays[i];
}

int FBehavior::GetArrayVal(int arraynum, int index) const
{
	// An array number or index out of range, including a negative one through the unsigned casts,
	// reads 0, and a write to it is ignored.
	if (unsigned(arraynum) >= unsigned(ArrayTableCount))
		return 0;
	const ModuleArray *array = ArrayTable[arraynum];
	if (array == nullptr || unsigned(index) >= array->ArraySize)
		return 0;
	return array->Elements[index];
}

void FBehavior::SetArrayVal(int arraynum, int index, int value)
{
	if (unsigned(arraynum) >= unsigned(ArrayTableCount))
		return;
	ModuleArray *array = ArrayTable[arraynum];
	if (array == nullptr || unsigned(index) >= array->ArraySize)
		return;
	array->Elements[index] = value;
}

// A library's string constants cannot be told from its plain numbers once
// they are stored, so the ones its compiler tagged become pool strings,
// which every module resolves alike.
void FBehavior::ConvertLibraryStrings()
{
	// A value that indexes none of this module's strings is left as it was.
	auto toPool = [this](int32_t &value) {
		if (const char *text = LookupString(uint32_t(value)))
			value = GlobalACSStrings.AddString(text);
	};
	// MSTR lists map variables that hold strings. ASTR lists arrays whose every element is a
	// string, and ATAG tags elements one by one.
	if (const uint8_t *mstr = FindChunk(MAKE_ID('M', 'S', 'T', 'R')))
	{
		const uint32_t count = ChunkLength(mstr) / 4;
		for (uint32_t i = 0; i < count; i++)
		{
			const uint32_t var = ReadU32(mstr + 8 + 4 * i);
			if (var < NUM_MAPVARS)
				toPool(MapVarStorage[var]);
		}
	}
	if (const uint8_t *astr = FindChunk(MAKE_ID('A', 'S', 'T', 'R')))
	{
		const uint32_t count = ChunkLength(astr) / 4;
		for (uint32_t i = 0; i < count; i++)
		{
			const uint32_t var = ReadU32(astr + 8 + 4 * i);
			if (var >= NUM_MAPVARS || uint32_t(MapVarStorage[var]) >= uint32_t(OwnArrayCount))
				continue;
			ModuleArray &array = OwnArrays[MapVarStorage[var]];
			for (uint32_t j = 0; j < array.ArraySize; j++)
				toPool(array.Elements[j]);
		}
	}
	for (const uint8_t *atag = FindChunk(MAKE_ID('A', 'T', 'A', 'G')); atag != nullptr; atag = NextChunk(atag))
	{
		const uint32_t length = ChunkLength(atag);
		// An ATAG payload is a zero version byte, the array's map variable in bytes 1 to 4, then
		// one tag byte per element. Tag 1 marks a string, tag 2 gets the module's LibraryBase ORed
		// in, and any other tag leaves the element alone.
		if (length < 5 || atag[8] != 0)
			continue;
		const uint32_t var = ReadU32(atag + 9);
		if (var >= NUM_MAPVARS || uint32_t(MapVarStorage[var]) >= uint32_t(OwnArrayCount))
			continue;
		ModuleArray &array = OwnArrays[MapVarStorage[var]];
		const uint32_t count = std::min(array.ArraySize, length - 5);
		for (uint32_t j = 0; j < count; j++)
		{
			const uint8_t tag = atag[13 + j];
			if (tag == 2)
				array.Elements[j] |= LibraryBase;
			else if (tag == 1)
				toPool(array.Elements[j]);
		}
	}
}

//===========================================================================
// Libraries
//===========================================================================

void FBehavior::LoadLibraries()
{
	const uint8_t *load = FindChunk(MAKE_ID('L', 'O', 'A', 'D'));
	if (load == nullptr)
		return;
	const uint32_t length = ChunkLength(load);
	uint32_t offset = 0;
	// The LOAD payload is a run of zero-terminated names. An empty name, such as padding, only
	// moves the offset on by one byte.
	while (offset < length)
	{
		const char *text = reinterpret_cast<const char *>(load + 8 + offset);
		const FString name(text, strnlen(text, length - offset));
		offset += uint32_t(name.Len()) + 1;
		if (name.IsEmpty())
			continue;
		const int lump = Wads.CheckNumForName(name.GetChars(), NAMESPACE_ACS);
		if (lump < 0)
		{
			Printf("\034GCould not find ACS library %s.\n", name.GetChars());
			continue;
		}
		FBehavior *library = nullptr;
		for (FBehavior *module : StaticModules)
		{
			if (module->SourceLump == lump)
			{
				library = module;
				break;
			}
		}
		// A library not yet loaded is loaded now, which loads its own libraries and adds it to the
		// module list. A library that fails to load is left out of Imports.
		if (library == nullptr)
			library = StaticLoadModule(lump);
		// Its position in Imports plus one becomes the ImportNum of the functions linked to it.
		if (library != nullptr)
			Imports.Push(library);
	}
}

void FBehavior::LinkLibrary(FBehavior *lib, unsigned importnum)
{
	LinkFunctions(lib, importnum);
	LinkMapVars(lib);
	// Array linking is needed only when AIMP reserved imported slots.
	if (ArrayTableCount > OwnArrayCount)
		LinkArrays(lib);
}

void FBehavior::LinkFunctions(FBehavior *lib, unsigned importnum)
{
	// A function records its library in one byte.
	if (importnum > 255)
		return;
	const uint8_t *fnam = FindChunk(MAKE_ID('F', 'N', 'A', 'M'));
	if (fnam == nullptr)
		return;
	// Only functions with neither an address nor an import are unresolved. Once a library supplies
	// one, its ImportNum is set and later libraries skip it, so the first import in LOAD order
	// wins.
	for (int i = 0; i < FunctionCount; i++)
	{
		ModuleFunction &function = Functions[i];
		if (function.Address != 0 || function.ImportNum != 0 || unsigned(i) >= NameCount(fnam))
			continue;
		const FString name = NameInChunk(fnam, i);
		const int libindex = lib->FindFunctionName(name.GetChars());
		if (unsigned(libindex) >= unsigned(lib->FunctionCount))
			continue;
		const ModuleFunction &libfunction = lib->Functions[libindex];
		if (libfunction.Address == 0 || libfunction.ImportNum != 0)
			continue;
		// Address now holds the library's function index, which GetFunction follows.
		function.Address = uint32_t(libindex);
		function.ImportNum = uint8_t(importnum);
		function.LocalCount = libfunction.LocalCount;
		function.HasReturnValue = libfunction.HasReturnValue;
		if (libfunction.ArgCount != function.ArgCount)
		{
			Printf("\034IFunction %s in %s has %d arguments. %s expects it to have %d.\n", name.GetChars(),
			    lib->ModuleName, libfunction.ArgCount, ModuleName, function.ArgCount);
			// Format 3 marks the module bad. IsGood then rejects it, and so does
			// StaticCheckAllGood.
			ModuleFormat = 3;
		}
	}
}

void FBehavior::LinkMapVars(FBehavior *lib)
{
	// The MIMP payload is a run of records: a 32-bit variable number, then the name the variable
	// has in the library.
	const uint8_t *mimp = FindChunk(MAKE_ID('M', 'I', 'M', 'P'));
	if (mimp == nullptr)
		return;
	const uint32_t length = ChunkLength(mimp);
	uint32_t offset = 0;
	while (uint64_t(offset) + 4 <= length)
	{
		const uint32_t var = ReadU32(mimp + 8 + offset);
		const char *text = reinterpret_cast<const char *>(mimp + 12 + offset);
		const FString name(text, strnlen(text, length - offset - 4));
		// Each record moves the offset past its number, its name and the name's terminator.
		offset += 4 + uint32_t(name.Len()) + 1;
		const int libvar = lib->FindMapVarName(name.GetChars());
		if (unsigned(libvar) >= NUM_MAPVARS)
			continue;
		if (var >= NUM_MAPVARS)
			I_Error("Out of bounds memory access in ACS VM");
		// The slot now points into the library's storage, so reads and writes through it use the
		// library's variable.
		MapVarSlots[var] = &lib->MapVarStorage[libvar];
	}
}

void FBehavior::LinkArrays(FBehavior *lib)
{
	const uint8_t *aimp = FindChunk(MAKE_ID('A', 'I', 'M', 'P'));
	if (aimp == nullptr)
		return;
	const uint32_t length = ChunkLength(aimp);
	// The k-th AIMP record fills slot OwnArrayCount + k, one of the slots LoadArrays reserved.
	const uint32_t count = uint32_t(ArrayTableCount - OwnArrayCount);
	// Offset 4 skips the record count.
	uint32_t offset = 4;
	for (uint32_t k = 0; k < count && uint64_t(offset) + 8 <= length; k++)
	{
		const uint32_t var = ReadU32(aimp + 8 + offset);
		const uint32_t elements = ReadU32(aimp + 12 + offset);
		const char *text = reinterpret_cast<const char *>(aimp + 16 + offset);
		const FString name(text, strnlen(text, length - offset - 8));
		offset += 8 + uint32_t(name.Len()) + 1;
		const int libvar = lib->FindMapVarName(name.GetChars());
		if (unsigned(libvar) >= NUM_MAPVARS)
			continue;
		const int arraynum = lib->MapVarStorage[libvar];
		if (arraynum < 0 || arraynum >= lib->ArrayTableCount || lib->ArrayTable[arraynum] == nullptr)
			continue;
		ModuleArray *array = lib->ArrayTable[arraynum];
		ArrayTable[OwnArrayCount + k] = array;
		// The importing module's variable now holds the slot number, just as its own array
		// variables do.
		if (var < NUM_MAPVARS)
			MapVarStorage[var] = OwnArrayCount + int(k);
		if (elements != array->ArraySize)
		{
			Printf("\034IThe array %s in %s has %u elements, but %s expects it to only have %u.\n", name.GetChars(),
			    lib->ModuleName, array->ArraySize, ModuleName, elements);
			ModuleFormat = 3;
		}
	}
}

//===========================================================================
// Validity
//===========================================================================

bool FBehavior::IsGood()
{
	// Linking sets format 3 when argument counts or array sizes disagree.
	if (ModuleFormat == 3)
		return false;
	bool good = true;
	for (int i = 0; i < FunctionCount; i++)
	{
		// A function with neither an address nor an import was not defined here and was found in
		// no library. Every such function is reported before the result is returned.
		if (Functions[i].Address == 0 && Functions[i].ImportNum == 0)
		{
			Printf("\034GCould not find ACS function %s for use in %s.\n", GetFunctionName(i).GetChars(),
			    ModuleName);
			good = false;
		}
	}
	return good;
}
