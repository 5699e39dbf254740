#pragma once
// A small builder of compiled script modules: the header forms, scripts,
// functions, strings (plain or scrambled), map variables, arrays, imports,
// code with labels, and raw chunks and byte patches for damaged modules.
// It depends on nothing but the standard library: the test game's generator
// writes its maps' modules with it, and the tests and benchmarks theirs.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AcsAssembler
{
public:
	using Bytes = std::vector<uint8_t>;

	enum class Header
	{
		Basic,         // "ACS" 0, script directory and string table
		Enhanced,      // "ACSE", chunks
		Compact,       // "ACSe", chunks and one-byte opcodes
		BasicEnhanced, // "ACSE" chunks behind a basic header
		BasicCompact,  // "ACSe" chunks behind a basic header
	};

	explicit AcsAssembler(Header header = Header::Enhanced) : Form(header) {}

	// --- Code. Offsets are from the module's start; code begins at 8.
	AcsAssembler &Label(const std::string &name);
	// An opcode as the format encodes it: a code int, or in the compact
	// format one byte below 240 and two bytes from 240 on.
	AcsAssembler &Op(int opcode);
	AcsAssembler &Int(int32_t value);
	// A code index: one byte in the compact format, a code int otherwise.
	AcsAssembler &Index(uint32_t value);
	AcsAssembler &Byte(uint8_t value);
	// A code int holding a label's offset, filled when the module is built.
	AcsAssembler &LabelRef(const std::string &name);
	size_t CodeOffset() const { return 8 + Code.size(); }

	// --- Scripts. The address is the label's offset (8 when empty).
	struct ScriptDef
	{
		int Number = 0;
		int Type = 0;
		int Args = 0;
		std::string Code;
		int Flags = -1;    // no SFLG entry when negative
		int VarCount = -1; // no SVCT entry when negative
		std::vector<uint32_t> LocalArrays;
	};
	AcsAssembler &Script(const ScriptDef &script);
	AcsAssembler &Script(int number, int type = 0, int args = 0, const std::string &code = "");
	AcsAssembler &ScriptName(const std::string &name); // SNAM, in order

	// --- Functions (FUNC, FARY, FNAM when any has a name).
	struct FunctionDef
	{
		std::string Name;
		int Args = 0;
		int Locals = 0;
		bool Returns = false;
		int Import = 0;
		// Code label; an empty one gives address 0 (an imported function).
		std::string Code;
		std::vector<uint32_t> LocalArrays;
	};
	AcsAssembler &Function(const FunctionDef &function);

	// --- Strings (STRL, or STRE when scrambled; the basic table in the
	// basic format).
	AcsAssembler &String(const std::string &text);
	AcsAssembler &Scrambled(bool scrambled = true)
	{
		ScrambleStrings = scrambled;
		return *this;
	}

	// --- Map variables and arrays.
	AcsAssembler &MapVarInit(uint32_t first, const std::vector<int32_t> &values); // MINI, one chunk each
	AcsAssembler &Export(const std::string &name);                                // MEXP, in order
	AcsAssembler &ImportVar(uint32_t var, const std::string &name);               // MIMP
	AcsAssembler &MapVarString(uint32_t var);                                     // MSTR
	AcsAssembler &Array(uint32_t var, uint32_t count);                            // ARAY
	AcsAssembler &ArrayInit(uint32_t var, const std::vector<int32_t> &values);    // AINI, one chunk each
	AcsAssembler &ImportArray(uint32_t var, uint32_t count, const std::string &name); // AIMP
	AcsAssembler &ArrayString(uint32_t var);                                      // ASTR
	AcsAssembler &ArrayTags(uint32_t var, const std::vector<uint8_t> &tags, uint8_t version = 0); // ATAG
	AcsAssembler &JumpTarget(const std::string &label);                           // JUMP
	AcsAssembler &Library(const std::string &name);                               // LOAD

	// --- Damage.
	// A chunk written as given, after all others.
	AcsAssembler &Raw(const std::string &id, const Bytes &payload);
	// A chunk whose length field claims length bytes (its payload as given).
	AcsAssembler &RawWithLength(const std::string &id, uint32_t length, const Bytes &payload);
	// Bytes written over the built module at an offset.
	AcsAssembler &Patch(size_t offset, const Bytes &bytes);
	// Cuts the built module to its first size bytes.
	AcsAssembler &Truncate(size_t size)
	{
		TruncateTo = size;
		return *this;
	}

	Bytes Build() const;

	// Where the named chunk's header starts in the last built module, or
	// the size when absent.
	size_t ChunkOffset(const std::string &id) const;

	// Scrambles one string table payload as a scrambled table is stored.
	static void ScrambleTable(Bytes &payload);

	static void PutU32(Bytes &bytes, uint32_t value);
	static void PutU16(Bytes &bytes, uint16_t value);
	static void SetU32(Bytes &bytes, size_t at, uint32_t value);

private:
	struct RawChunk
	{
		std::string Id;
		uint32_t Length;
		Bytes Payload;
	};

	bool IsCompact() const { return Form == Header::Compact || Form == Header::BasicCompact; }
	uint32_t LabelOffset(const std::string &name) const;
	Bytes CodeBytes() const;
	Bytes StringTable(bool enhanced, size_t tableStart) const;
	void Chunk(Bytes &out, const std::string &id, const Bytes &payload) const;
	Bytes Chunks(size_t start) const;
	Bytes NameTable(const std::vector<std::string> &names) const;

	Header Form;
	Bytes Code;
	std::map<std::string, uint32_t> Labels;
	std::vector<std::pair<size_t, std::string>> Fixups;
	std::vector<ScriptDef> Scripts;
	std::vector<std::string> ScriptNames;
	std::vector<FunctionDef> Functions;
	std::vector<std::string> Strings;
	bool ScrambleStrings = false;
	std::vector<std::pair<uint32_t, std::vector<int32_t>>> MapInits;
	std::vector<std::string> Exports;
	std::vector<std::pair<uint32_t, std::string>> VarImports;
	std::vector<uint32_t> MapStrings;
	std::vector<std::pair<uint32_t, uint32_t>> Arrays;
	std::vector<std::pair<uint32_t, std::vector<int32_t>>> ArrayInits;
	struct ArrayImport
	{
		uint32_t Var, Count;
		std::string Name;
	};
	std::vector<ArrayImport> ArrayImports;
	std::vector<uint32_t> ArrayStrings;
	struct TagSet
	{
		uint32_t Var;
		std::vector<uint8_t> Tags;
		uint8_t Version;
	};
	std::vector<TagSet> Tags;
	std::vector<std::string> Jumps;
	std::vector<std::string> Libraries;
	std::vector<RawChunk> RawChunks;
	std::vector<std::pair<size_t, Bytes>> Patches;
	size_t TruncateTo = SIZE_MAX;
	mutable std::map<std::string, size_t> BuiltChunks;
	mutable size_t BuiltSize = 0;
};
