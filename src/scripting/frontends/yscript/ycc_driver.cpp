#include "scripting/frontends/yscript/ycc_driver.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "core/i_error.h"
#include "objects/dargs.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "resourcefiles/w_wad.h"
#include "scripting/compiler/codegen.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "scripting/frontends/yscript/ycc_dump.h"
#include "scripting/frontends/yscript/ycc_includes.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "scripting/frontends/yscript/ycc_terminals.h"
#include "scripting/frontends/yscript/ycc_tokens.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

// A version without a header: the language before scopes were added.
constexpr VersionInfo UndeclaredVersion{2, 3, 0};

struct ParserFree
{
	void operator()(void *parser) const { YCCParseFree(parser, free); }
};
using ParserPtr = std::unique_ptr<void, ParserFree>;

// One decimal component with an optional minus sign; saturates so that a
// number too long for 32 bits still reads as out of range.
bool ReadVersionComponent(const char *&p, int64_t &value)
{
	const bool negative = *p == '-';
	if (negative)
		++p;
	if (*p < '0' || *p > '9')
		return false;
	value = 0;
	for (; *p >= '0' && *p <= '9'; ++p)
	{
		if (value < INT64_C(1) << 40)
			value = value * 10 + (*p - '0');
	}
	if (negative)
		value = -value;
	return true;
}

// Major, point, minor, and optionally a point and the revision. Components
// must lie in 0..65534.
VersionInfo ParseVersionDirective(FScanner &sc, const char *text)
{
	int64_t parts[3] = {0, 0, 0};
	const char *p = text;
	int count = 0;
	for (; count < 3; ++count)
	{
		if (!ReadVersionComponent(p, parts[count]) || parts[count] < 0 || parts[count] >= 65535)
			sc.ScriptError("Bad version directive");
		if (*p == '\0')
			break;
		if (*p != '.')
			sc.ScriptError("Bad version directive");
		++p;
	}
	if (count == 0 || count == 3)
		sc.ScriptError("Bad version directive");

	VersionInfo version{uint16_t(parts[0]), uint16_t(parts[1]), uint32_t(parts[2])};
	if (version > YScriptSupportedVersion)
	{
		sc.ScriptError("Version mismatch. %d.%d.%d expected but only %d.%d.%d supported", version.Major,
		    version.Minor, int(version.Revision), YScriptSupportedVersion.Major, YScriptSupportedVersion.Minor,
		    int(YScriptSupportedVersion.Revision));
	}
	return version;
}

// The optional "version" line; with none, the first token is read again by
// the token loop.
VersionInfo ReadVersionHeader(FScanner &sc)
{
	sc.LanguageVersion = YScriptSupportedVersion;
	const FScanner::SavedPos start = sc.SavePos();
	if (!sc.GetToken())
		return UndeclaredVersion;
	if (sc.TokenKind != TK_Version)
	{
		sc.RestorePos(start);
		return UndeclaredVersion;
	}
	sc.MustGetToken(TK_StringConst);
	return ParseVersionDirective(sc, sc.TokenText);
}

YCCToken EndToken(int line)
{
	YCCToken end;
	end.Bits = 0;
	end.Int = -1;
	end.SourceLoc = line;
	return end;
}

// The includes in the order they were recorded; an included file may add
// more at the end, so the count is read again each time round.
void ParseIncludes(void *parser, YCCParseState &state, int mainfile, const VersionInfo &version)
{
	for (size_t i = 0; i < Includes.size(); ++i)
	{
		const FString name = Includes[i];
		const int lump = Wads.CheckNumForFullName(name.GetChars(), true);
		if (lump < 0)
		{
			IncludeLocs[i].Message(MSGSEV_Error, "Include script lump %s not found", name.GetChars());
			continue;
		}
		const int file = Wads.GetLumpFile(lump);
		// The engine's own scripts may not be replaced through a mod.
		if (mainfile == 0 && file > 0)
		{
			I_FatalError("File %s is overriding core lump %s.", Wads.GetWadFullName(file), name.GetChars());
			return;
		}
		FScanner sc;
		sc.OpenLumpNum(lump);
		sc.LanguageVersion = version;
		ParseSingleFile(parser, state, sc);
	}
}

// The dump file is named after the lump's full path, in the current folder.
void DumpAST(int lumpnum, const YCCParseState &state)
{
	FString filename = Wads.GetLumpFullPath(lumpnum);
	for (char *c = filename.LockBuffer(); *c != '\0'; ++c)
	{
		if (strchr(":\\/?|", *c) != nullptr)
			*c = '.';
	}
	filename.UnlockBuffer();
	filename += ".ast";

	FILE *out = fopen(filename.GetChars(), "w");
	// Asked for a dump, the user learns why there is none.
	if (out == nullptr)
	{
		Printf("Could not open %s: %s\n", filename.GetChars(), strerror(errno));
		return;
	}
	const FString text = YCC_PrintAST(state.TopNode);
	fwrite(text.GetChars(), 1, text.Len(), out);
	fclose(out);
}

bool HasParm(const char *name)
{
	return Args != nullptr && Args->CheckParm(name) != 0;
}

} // namespace

void ParseSingleFile(void *parser, YCCParseState &state, FScanner &sc)
{
	state.sc = &sc;
	int lastLine = sc.Line;
	while (sc.GetToken())
	{
		int terminal = 0;
		YCCToken value;
		if (!YCC_ConvertToken(sc, state, terminal, value))
			break;
		lastLine = value.SourceLoc;
		YCCParse(parser, terminal, value, &state);
	}
	YCCParse(parser, YT_EndOfFile, EndToken(lastLine), &state);
	state.sc = nullptr;
}

void ParseScriptLump(int lumpnum)
{
	const int filenum = Wads.GetLumpFile(lumpnum);
	ParserPtr parser(YCCParseAlloc(malloc));
	YCCParseState state;
	FScanner sc;
	sc.OpenLumpNum(lumpnum);

	const VersionInfo version = ReadVersionHeader(sc);
	sc.LanguageVersion = version;
	state.ParseVersion = version;

	// Whatever ends the lump, the next one starts with no includes.
	struct IncludeReset
	{
		~IncludeReset()
		{
			Includes.clear();
			IncludeLocs.clear();
		}
	} includeReset;
	ParseSingleFile(parser.get(), state, sc);
	ParseIncludes(parser.get(), state, filenum, version);
	Includes.clear();
	IncludeLocs.clear();

	YCCParse(parser.get(), YT_EndOfInput, EndToken(sc.Line), &state);
	parser.reset();

	if (FScriptPosition::ErrorCounter > 0)
	{
		I_Error("%d errors while parsing %s", FScriptPosition::ErrorCounter,
		    Wads.GetLumpFullPath(lumpnum).GetChars());
	}
	if (HasParm("-dumpast"))
		DumpAST(lumpnum, state);

	PSymbolTable symbols;
	PNamespace *ns = filenum == 0 ? Namespaces.RootNamespace : Namespaces.NewNamespace(filenum);
	YCCCompiler compiler(state, nullptr, symbols, ns, lumpnum, version);
	compiler.Compile();

	if (FScriptPosition::ErrorCounter > 0)
	{
		I_Error("%d errors, %d warnings while compiling %s", FScriptPosition::ErrorCounter,
		    FScriptPosition::WarnCounter, Wads.GetLumpFullPath(lumpnum).GetChars());
	}
	else if (FScriptPosition::WarnCounter > 0)
	{
		Printf("\034I%d warnings while compiling %s", FScriptPosition::WarnCounter,
		    Wads.GetLumpFullPath(lumpnum).GetChars());
	}
}

void ParseScripts()
{
	if (TerminalMap.CountUsed() == 0)
		BuildTerminalMap();
	FScriptPosition::ErrorCounter = 0;
	FScriptPosition::WarnCounter = 0;

	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("YSCRIPT", &lastlump)) != -1)
	{
		ParseScriptLump(lump);
		if (HasParm("-noyscript"))
		{
			Printf("\034TWARNING! YScript disabled!\n");
			break;
		}
	}
}
