/*
 * Assembles a compiled script module in memory. Code is appended through chained Op, Int, Index,
 * Byte and LabelRef calls, and Label records the current code position under a name. The
 * declaration calls only queue scripts, functions, strings, variables, arrays, raw chunks and
 * patches; nothing is laid out until Build. Build writes an eight-byte header, then the code with
 * label references filled in, then either a basic directory and string table or a run of tagged
 * chunks, depending on the header form. Because labels are resolved only there, a label may be
 * used before it is defined. Build also records where each chunk landed and the final size, which
 * ChunkOffset reports afterwards.
 */
#include "writers/acs_assembler.h"

#include <cstring>
#include <stdexcept>

namespace
{

// The multiplier in the per-string mask that ScrambleTable applies; changing it changes every byte
// of a written STRE table.
constexpr uint32_t SCRAMBLE_KEY = 207;

} // namespace

// Lowest byte first, so 0x01020304 appends 04 03 02 01.
void AcsAssembler::PutU32(Bytes &bytes, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes.push_back(uint8_t(value >> (8 * i)));
}

void AcsAssembler::PutU16(Bytes &bytes, uint16_t value)
{
	bytes.push_back(uint8_t(value));
	bytes.push_back(uint8_t(value >> 8));
}

// Overwrites four bytes that already exist. at() throws std::out_of_range if the range runs past
// the end, rather than growing the buffer.
void AcsAssembler::SetU32(Bytes &bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes.at(at + i) = uint8_t(value >> (8 * i));
}

//===========================================================================
// Code
//===========================================================================

AcsAssembler &AcsAssembler::Label(const std::string &name)
{
	// Redefining a name overwrites its earlier offset. Since references are resolved only in
	// CodeBytes, every reference gets the last definition, even references written before it.
	Labels[name] = uint32_t(CodeOffset());
	return *this;
}

AcsAssembler &AcsAssembler::Op(int opcode)
{
	// Outside compact form each opcode takes four bytes. In compact form an opcode below 240 takes
	// one byte and a larger one takes two: 300 gives 240 + 60 / 256 = 240, then 60 % 256 = 60.
	if (!IsCompact())
		return Int(opcode);
	if (opcode < 240)
		return Byte(uint8_t(opcode));
	Byte(uint8_t(240 + (opcode - 240) / 256));
	return Byte(uint8_t((opcode - 240) % 256));
}

AcsAssembler &AcsAssembler::Int(int32_t value)
{
	PutU32(Code, uint32_t(value));
	return *this;
}

AcsAssembler &AcsAssembler::Index(uint32_t value)
{
	// In compact form an index operand is a single byte, so only the low byte of a larger value is
	// kept.
	if (IsCompact())
		return Byte(uint8_t(value));
	return Int(int32_t(value));
}

AcsAssembler &AcsAssembler::Byte(uint8_t value)
{
	Code.push_back(value);
	return *this;
}

AcsAssembler &AcsAssembler::LabelRef(const std::string &name)
{
	// Leaves a four-byte zero placeholder and remembers its position. CodeBytes later writes the
	// label's offset there.
	Fixups.emplace_back(Code.size(), name);
	return Int(0);
}

uint32_t AcsAssembler::LabelOffset(const std::string &name) const
{
	// An empty name means offset 8, where the code begins right after the eight header bytes that
	// Build writes first.
	if (name.empty())
		return 8;
	auto found = Labels.find(name);
	// A name never given to Label throws only when the module is built, not when it is referenced.
	if (found == Labels.end())
		throw std::invalid_argument("unknown label " + name);
	return found->second;
}

AcsAssembler::Bytes AcsAssembler::CodeBytes() const
{
	// Works on a copy, so Code keeps its placeholders and a later Build can resolve them again
	// after more labels are added.
	Bytes code = Code;
	for (const auto &fixup : Fixups)
		SetU32(code, fixup.first, LabelOffset(fixup.second));
	return code;
}

//===========================================================================
// Declarations
//===========================================================================

AcsAssembler &AcsAssembler::Script(const ScriptDef &script)
{
	// Declarations are only stored here. Their code labels are checked when Chunks or Build look
	// them up.
	Scripts.push_back(script);
	return *this;
}

AcsAssembler &AcsAssembler::Script(int number, int type, int args, const std::string &code)
{
	ScriptDef script;
	script.Number = number;
	script.Type = type;
	script.Args = args;
	script.Code = code;
	return Script(script);
}

AcsAssembler &AcsAssembler::ScriptName(const std::string &name)
{
	ScriptNames.push_back(name);
	return *this;
}

AcsAssembler &AcsAssembler::Function(const FunctionDef &function)
{
	Functions.push_back(function);
	return *this;
}

AcsAssembler &AcsAssembler::String(const std::string &text)
{
	Strings.push_back(text);
	return *this;
}

AcsAssembler &AcsAssembler::MapVarInit(uint32_t first, const std::vector<int32_t> &values)
{
	MapInits.emplace_back(first, values);
	return *this;
}

AcsAssembler &AcsAssembler::Export(const std::string &name)
{
	Exports.push_back(name);
	return *this;
}

AcsAssembler &AcsAssembler::ImportVar(uint32_t var, const std::string &name)
{
	VarImports.emplace_back(var, name);
	return *this;
}

AcsAssembler &AcsAssembler::MapVarString(uint32_t var)
{
	MapStrings.push_back(var);
	return *this;
}

AcsAssembler &AcsAssembler::Array(uint32_t var, uint32_t count)
{
	Arrays.emplace_back(var, count);
	return *this;
}

AcsAssembler &AcsAssembler::ArrayInit(uint32_t var, const std::vector<int32_t> &values)
{
	ArrayInits.emplace_back(var, values);
	return *this;
}

AcsAssembler &AcsAssembler::ImportArray(uint32_t var, uint32_t count, const std::string &name)
{
	ArrayImports.push_back({var, count, name});
	return *this;
}

AcsAssembler &AcsAssembler::ArrayString(uint32_t var)
{
	ArrayStrings.push_back(var);
	return *this;
}

AcsAssembler &AcsAssembler::ArrayTags(uint32_t var, const std::vector<uint8_t> &tags, uint8_t version)
{
	Tags.push_back({var, tags, version});
	return *this;
}

AcsAssembler &AcsAssembler::JumpTarget(const std::string &label)
{
	Jumps.push_back(label);
	return *this;
}

AcsAssembler &AcsAssembler::Library(const std::string &name)
{
	Libraries.push_back(name);
	return *this;
}

AcsAssembler &AcsAssembler::Raw(const std::string &id, const Bytes &payload)
{
	return RawWithLength(id, uint32_t(payload.size()), payload);
}

AcsAssembler &AcsAssembler::RawWithLength(const std::string &id, uint32_t length, const Bytes &payload)
{
	RawChunks.push_back({id, length, payload});
	return *this;
}

AcsAssembler &AcsAssembler::Patch(size_t offset, const Bytes &bytes)
{
	Patches.emplace_back(offset, bytes);
	return *this;
}

//===========================================================================
// Building
//===========================================================================

void AcsAssembler::ScrambleTable(Bytes &payload)
{
	// Reads the string count from bytes 4 to 7 of an enhanced table, after its leading unused
	// word. The string offsets start at byte 12.
	const uint32_t count = uint32_t(payload[4] | (payload[5] << 8) | (payload[6] << 16) | (payload[7] << 24));
	for (uint32_t i = 0; i < count; i++)
	{
		const size_t at = 12 + 4 * i;
		const uint32_t start =
		    uint32_t(payload[at] | (payload[at + 1] << 8) | (payload[at + 2] << 16) | (payload[at + 3] << 24));
		// Each string's bytes, its terminating zero included, are XORed with start * SCRAMBLE_KEY
		// + j / 2, so the mask steps every second byte. For start 16 the masks are 240, 240, 241,
		// 241. The zero test is made before the XOR, so the loop stops at the real terminator.
		for (uint32_t j = 0; start + j < payload.size(); j++)
		{
			const bool last = payload[start + j] == 0;
			payload[start + j] ^= uint8_t(start * SCRAMBLE_KEY + j / 2);
			if (last)
				break;
		}
	}
}

// Enhanced: {unused, count, unused, offsets from the payload}; basic:
// {count, offsets from the module start} placed at tableStart.
AcsAssembler::Bytes AcsAssembler::StringTable(bool enhanced, size_t tableStart) const
{
	Bytes table;
	if (enhanced)
		PutU32(table, 0);
	PutU32(table, uint32_t(Strings.size()));
	if (enhanced)
		PutU32(table, 0);
	// Text begins after the header words and one offset per string. In an enhanced table with two
	// strings that is 12 + 8 = 20, and the second string lies at 20 plus the first's length plus
	// one.
	size_t text = table.size() + 4 * Strings.size();
	for (const std::string &s : Strings)
	{
		// Basic offsets count from the module start, so the table's own position is added.
		// Enhanced offsets stay relative to the payload.
		PutU32(table, uint32_t(text + (enhanced ? 0 : tableStart)));
		text += s.size() + 1;
	}
	for (const std::string &s : Strings)
	{
		table.insert(table.end(), s.begin(), s.end());
		table.push_back(0);
	}
	return table;
}

AcsAssembler::Bytes AcsAssembler::NameTable(const std::vector<std::string> &names) const
{
	Bytes table;
	PutU32(table, uint32_t(names.size()));
	// A name table has only a count word before its offsets, so its text starts at 4 + 4 per name.
	size_t text = 4 + 4 * names.size();
	for (const std::string &name : names)
	{
		PutU32(table, uint32_t(text));
		text += name.size() + 1;
	}
	for (const std::string &name : names)
	{
		table.insert(table.end(), name.begin(), name.end());
		table.push_back(0);
	}
	return table;
}

void AcsAssembler::Chunk(Bytes &out, const std::string &id, const Bytes &payload) const
{
	// A chunk is the id as given, the payload length, then the payload.
	out.insert(out.end(), id.begin(), id.end());
	PutU32(out, uint32_t(payload.size()));
	out.insert(out.end(), payload.begin(), payload.end());
}

// The chunks, as they lie from the module offset start on.
AcsAssembler::Bytes AcsAssembler::Chunks(size_t start) const
{
	Bytes out;
	// Enhanced and compact forms use 12-byte SPTR entries: number, type, a zero byte, offset and a
	// four-byte argument count. The other forms use 8-byte entries, with the argument count in a
	// single byte before the offset.
	const bool longEntries = Form == Header::Enhanced || Form == Header::Compact;
	auto chunk = [&](const std::string &id, const Bytes &payload) {
		Bytes placed;
		Chunk(placed, id, payload);
		// Records the module offset of the chunk's id: start plus what has been written so far.
		BuiltChunks.emplace(id, start + out.size());
		out.insert(out.end(), placed.begin(), placed.end());
	};

	if (!Scripts.empty())
	{
		Bytes sptr, sflg, svct;
		for (const ScriptDef &s : Scripts)
		{
			PutU16(sptr, uint16_t(int16_t(s.Number)));
			sptr.push_back(uint8_t(s.Type));
			if (longEntries)
			{
				sptr.push_back(0);
				PutU32(sptr, LabelOffset(s.Code));
				PutU32(sptr, uint32_t(s.Args));
			}
			else
			{
				sptr.push_back(uint8_t(s.Args));
				PutU32(sptr, LabelOffset(s.Code));
			}
			// A negative Flags or VarCount leaves that script out of SFLG or SVCT. Each of those
			// chunks is written only if some script added to it.
			if (s.Flags >= 0)
			{
				PutU16(sflg, uint16_t(int16_t(s.Number)));
				PutU16(sflg, uint16_t(s.Flags));
			}
			if (s.VarCount >= 0)
			{
				PutU16(svct, uint16_t(int16_t(s.Number)));
				PutU16(svct, uint16_t(s.VarCount));
			}
		}
		chunk("SPTR", sptr);
		if (!sflg.empty())
			chunk("SFLG", sflg);
		if (!svct.empty())
			chunk("SVCT", svct);
		// Each script that has local arrays gets its own SARY chunk, keyed by its number.
		for (const ScriptDef &s : Scripts)
		{
			if (s.LocalArrays.empty())
				continue;
			Bytes sary;
			PutU16(sary, uint16_t(int16_t(s.Number)));
			for (uint32_t size : s.LocalArrays)
				PutU32(sary, size);
			chunk("SARY", sary);
		}
	}
	if (!ScriptNames.empty())
		chunk("SNAM", NameTable(ScriptNames));
	if (!Functions.empty())
	{
		Bytes func;
		std::vector<std::string> names;
		// FNAM is written only if some function has a name. It then lists every function, empty
		// names included, so its indexes match FUNC.
		bool named = false;
		for (const FunctionDef &f : Functions)
		{
			func.push_back(uint8_t(f.Args));
			func.push_back(uint8_t(f.Locals));
			func.push_back(f.Returns ? 1 : 0);
			func.push_back(uint8_t(f.Import));
			// A function with no code label gets offset 0, not the code start that an empty name
			// means in LabelOffset.
			PutU32(func, f.Code.empty() ? 0 : LabelOffset(f.Code));
			names.push_back(f.Name);
			named = named || !f.Name.empty();
		}
		chunk("FUNC", func);
		for (size_t i = 0; i < Functions.size(); i++)
		{
			if (Functions[i].LocalArrays.empty())
				continue;
			Bytes fary;
			PutU16(fary, uint16_t(i));
			for (uint32_t size : Functions[i].LocalArrays)
				PutU32(fary, size);
			chunk("FARY", fary);
		}
		if (named)
			chunk("FNAM", NameTable(names));
	}
	if (!Strings.empty())
	{
		// The chunked forms always use the enhanced table layout. Scrambling runs after layout and
		// changes only string bytes; the chunk id, STRE or STRL, tells which table was written.
		Bytes table = StringTable(true, 0);
		if (ScrambleStrings)
		{
			ScrambleTable(table);
			chunk("STRE", table);
		}
		else
		{
			chunk("STRL", table);
		}
	}
	for (const auto &init : MapInits)
	{
		Bytes mini;
		PutU32(mini, init.first);
		for (int32_t value : init.second)
			PutU32(mini, uint32_t(value));
		chunk("MINI", mini);
	}
	if (!Exports.empty())
		chunk("MEXP", NameTable(Exports));
	if (!VarImports.empty())
	{
		Bytes mimp;
		for (const auto &import : VarImports)
		{
			PutU32(mimp, import.first);
			mimp.insert(mimp.end(), import.second.begin(), import.second.end());
			mimp.push_back(0);
		}
		chunk("MIMP", mimp);
	}
	if (!MapStrings.empty())
	{
		Bytes mstr;
		for (uint32_t var : MapStrings)
			PutU32(mstr, var);
		chunk("MSTR", mstr);
	}
	if (!Arrays.empty())
	{
		Bytes aray;
		for (const auto &array : Arrays)
		{
			PutU32(aray, array.first);
			PutU32(aray, array.second);
		}
		chunk("ARAY", aray);
	}
	for (const auto &init : ArrayInits)
	{
		Bytes aini;
		PutU32(aini, init.first);
		for (int32_t value : init.second)
			PutU32(aini, uint32_t(value));
		chunk("AINI", aini);
	}
	if (!ArrayImports.empty())
	{
		Bytes aimp;
		// AIMP starts with an entry count, while MIMP above has none.
		PutU32(aimp, uint32_t(ArrayImports.size()));
		for (const ArrayImport &import : ArrayImports)
		{
			PutU32(aimp, import.Var);
			PutU32(aimp, import.Count);
			aimp.insert(aimp.end(), import.Name.begin(), import.Name.end());
			aimp.push_back(0);
		}
		chunk("AIMP", aimp);
	}
	if (!ArrayStrings.empty())
	{
		Bytes astr;
		for (uint32_t var : ArrayStrings)
			PutU32(astr, var);
		chunk("ASTR", astr);
	}
	for (const TagSet &tags : Tags)
	{
		Bytes atag;
		// An ATAG payload is the version byte, the array variable, then the raw tag bytes.
		atag.push_back(tags.Version);
		PutU32(atag, tags.Var);
		atag.insert(atag.end(), tags.Tags.begin(), tags.Tags.end());
		chunk("ATAG", atag);
	}
	if (!Jumps.empty())
	{
		Bytes jump;
		for (const std::string &label : Jumps)
			PutU32(jump, LabelOffset(label));
		chunk("JUMP", jump);
	}
	if (!Libraries.empty())
	{
		Bytes load;
		for (const std::string &name : Libraries)
		{
			load.insert(load.end(), name.begin(), name.end());
			load.push_back(0);
		}
		chunk("LOAD", load);
	}
	for (const RawChunk &raw : RawChunks)
	{
		// Raw chunks come last and are written with the stated Length, which Raw sets to the
		// payload size but RawWithLength takes as given.
		BuiltChunks.emplace(raw.Id, start + out.size());
		out.insert(out.end(), raw.Id.begin(), raw.Id.end());
		PutU32(out, raw.Length);
		out.insert(out.end(), raw.Payload.begin(), raw.Payload.end());
	}
	return out;
}

AcsAssembler::Bytes AcsAssembler::Build() const
{
	BuiltChunks.clear();
	Bytes out = {'A', 'C', 'S', 0, 0, 0, 0, 0};
	const Bytes code = CodeBytes();
	out.insert(out.end(), code.begin(), code.end());

	switch (Form)
	{
	case Header::Basic:
	{
		// The header's offset word points to the directory right after the code. The directory is
		// a script count, then each script's number + 1000 * type, its offset and its argument
		// count; script 1 of type 2 is stored as 2001.
		SetU32(out, 4, uint32_t(out.size()));
		PutU32(out, uint32_t(Scripts.size()));
		for (const ScriptDef &s : Scripts)
		{
			PutU32(out, uint32_t(s.Number + 1000 * s.Type));
			PutU32(out, LabelOffset(s.Code));
			PutU32(out, uint32_t(s.Args));
		}
		// The string table follows the directory, so its offsets are made absolute by adding
		// out.size().
		const Bytes table = StringTable(false, out.size());
		out.insert(out.end(), table.begin(), table.end());
		break;
	}
	case Header::Enhanced:
	case Header::Compact:
	{
		// The fourth header byte marks the form, 'E' for enhanced and 'e' for compact. The offset
		// word points to the first chunk, right after the code.
		out[3] = Form == Header::Enhanced ? 'E' : 'e';
		SetU32(out, 4, uint32_t(out.size()));
		const Bytes chunks = Chunks(out.size());
		out.insert(out.end(), chunks.begin(), chunks.end());
		break;
	}
	case Header::BasicEnhanced:
	case Header::BasicCompact:
	{
		const uint32_t first = uint32_t(out.size());
		const Bytes chunks = Chunks(out.size());
		out.insert(out.end(), chunks.begin(), chunks.end());
		// The trailer older readers skip: the first chunk's offset and the
		// marker, then an empty basic directory and string table.
		PutU32(out, first);
		const char *marker = Form == Header::BasicEnhanced ? "ACSE" : "ACSe";
		out.insert(out.end(), marker, marker + 4);
		// The header word points past the marker, at the empty directory: a zero script count,
		// then a zero string count.
		SetU32(out, 4, uint32_t(out.size()));
		PutU32(out, 0);
		PutU32(out, 0);
		break;
	}
	}
	// Short modules are padded to the least size a reader accepts.
	while (out.size() < 32)
		out.push_back(0);
	// Patches run after padding and overwrite bytes at absolute offsets, growing the module with
	// zero bytes when they reach past its end. They do not change the chunk offsets already
	// recorded.
	for (const auto &patch : Patches)
	{
		if (out.size() < patch.first + patch.second.size())
			out.resize(patch.first + patch.second.size());
		memcpy(out.data() + patch.first, patch.second.data(), patch.second.size());
	}
	// TruncateTo cuts the result only when it is smaller than the built size.
	if (TruncateTo < out.size())
		out.resize(TruncateTo);
	// BuiltSize is the final length, after padding, patches and truncation.
	BuiltSize = out.size();
	return out;
}

size_t AcsAssembler::ChunkOffset(const std::string &id) const
{
	auto found = BuiltChunks.find(id);
	// An id that the last Build did not write reports BuiltSize instead of a chunk offset.
	return found != BuiltChunks.end() ? found->second : BuiltSize;
}
