// The top level of DECORATE: which lumps are read, and the items outside
// actors: constants, enums, includes and damage types. Actors are
// thingdef_actor.cpp's, the old-style kinds olddecorations.cpp's.

#include <strings.h>

#include "actors/damagetypes.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "objects/dargs.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "resourcefiles/w_wad.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/thingdef_decorate_internal.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

// The lumps of the includes being read, innermost last: a lump that is
// already among them would include itself for ever.
TArray<int> IncludeChain;

// Pushes the lump when constructed and pops it when the scope ends, so the chain is unwound on
// every exit, including stack unwinding out of ParseDecorate.
struct IncludeChainEntry
{
	explicit IncludeChainEntry(int lump) { IncludeChain.Push(lump); }
	~IncludeChainEntry() { IncludeChain.Pop(); }
	IncludeChainEntry(const IncludeChainEntry &) = delete;
	IncludeChainEntry &operator=(const IncludeChainEntry &) = delete;
};

// Searches the whole chain, not only the innermost entry, so a cycle of any length is caught: A
// includes B, B includes A.
bool IsOnIncludeChain(int lump)
{
	for (int open : IncludeChain)
	{
		if (open == lump)
			return true;
	}
	return false;
}

void ParseInclude(FScanner &sc, PNamespace *ns)
{
	sc.MustGetString();
	const FString name = sc.TokenText;
	// The engine's own definitions may not be replaced through a mod's lump
	// of the same path, unless the user asks for it.
	if (sc.TextLump >= 0 && Wads.GetLumpFile(sc.TextLump) == 0 && Args->CheckParm("-allowdecoratecrossincludes") == 0)
	{
		// Only a text in file 0 is checked. The name is looked up again, and if the lump it finds
		// comes from any later file, reading stops with a fatal error.
		const int lump = Wads.CheckNumForFullName(name.GetChars(), true);
		if (lump >= 0 && Wads.GetLumpFile(lump) > 0)
			I_FatalError("File %s is overriding core lump %s.", Wads.GetWadFullName(Wads.GetLumpFile(lump)),
			    name.GetChars());
	}
	FScanner newscanner;
	newscanner.Open(name.GetChars());
	// The test uses the opened lump's number, not the path text, so the same lump reached under
	// two spellings is still seen as recursive.
	if (IsOnIncludeChain(newscanner.TextLump))
		sc.ScriptError("Recursive #include of '%s'", name.GetChars());
	// The entry stays on the chain while the included text is read, so includes nested inside it
	// are checked against this lump too.
	IncludeChainEntry entry(newscanner.TextLump);
	// The included text shares ns, so its constants and enums are visible to the including text
	// after this returns.
	ParseDecorate(newscanner, ns);
}

void ParseDamageDefinition(FScanner &sc)
{
	// The body is read in C mode, and at the end the mode is set to off, not back to whatever it
	// was before.
	sc.SetCMode(true);
	sc.MustGetString();
	const FName name(sc.TokenText);
	DamageTypeDefinition dtd;
	sc.MustGetStringName("{");
	for (sc.MustGetString(); !sc.Compare("}"); sc.MustGetString())
	{
		if (sc.Compare("FACTOR"))
		{
			sc.MustGetFloat();
			dtd.Factor = sc.FloatValue;
			// A factor of exactly 0 also sets ReplaceFactor. A later nonzero FACTOR in the same
			// block does not clear it.
			if (dtd.Factor == 0)
				dtd.ReplaceFactor = true;
		}
		else if (sc.Compare("REPLACEFACTOR"))
		{
			dtd.ReplaceFactor = true;
		}
		else if (sc.Compare("NOARMOR"))
		{
			dtd.NoArmor = true;
		}
		else
		{
			sc.ScriptError("Unexpected data (%s) in damagetype definition.", sc.TokenText);
		}
	}
	// Applied once, after the closing brace. If FACTOR appears twice, the last value wins.
	dtd.Apply(name);
	sc.SetCMode(false);
}

const char *OwnerName(PClassActor *cls)
{
	return cls != nullptr ? cls->TypeIdent.GetChars() : "Global";
}

void AddConstant(FScanner &sc, PSymbolTable *symt, PClassActor *cls, PSymbolConstNumeric *sym)
{
	// A null result means the name is already in this table. The first definition is kept and the
	// new symbol is destroyed.
	if (symt->AddSymbol(sym) == nullptr)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "'%s' is already defined in '%s'.", sym->Ident.GetChars(),
		    OwnerName(cls));
		sym->Destroy();
	}
}

} // namespace

// Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3.
int ConstantIntValue(const ExpVal &val)
{
	if (val.Type == TypeSInt32 || val.Type == TypeUInt32)
		return val.Int;
	if (val.Type == TypeFloat64)
		return TruncToInt32(val.Float);
	return 0;
}

void ParseConstantDefinition(FScanner &sc, PSymbolTable *symt, PClassActor *cls, PNamespace *ns)
{
	sc.MustGetAnyToken();
	const int type = sc.TokenKind;
	if (type != TK_Int && type != TK_Float)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Numeric type required for constant");
		return;
	}
	sc.MustGetToken(TK_Identifier);
	const FName name(sc.TokenText);
	sc.MustGetToken('=');
	// The expression is resolved at once, so it can use only names already added to a table: a
	// constant defined later in the text is not yet known.
	FxExpression *expr = ParseExpression(sc, cls, ns);
	sc.MustGetToken(';');
	if (expr == nullptr)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Error while resolving constant definition");
		return;
	}
	if (!expr->isConstant())
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Constant definition is not a constant");
		delete expr;
		return;
	}
	// The isConstant check above makes this cast valid.
	const ExpVal val = static_cast<FxConstant *>(expr)->GetValue();
	delete expr;
	PSymbolConstNumeric *sym;
	if (type == TK_Int)
	{
		// Under int a float value is truncated, so "const int x = 2.5;" stores 2.
		sym = new PSymbolConstNumeric(name, TypeSInt32, ConstantIntValue(val));
	}
	else
	{
		double value = 0;
		if (val.Type == TypeFloat64)
			value = val.Float;
		else if (val.Type == TypeUInt32)
			value = double(unsigned(val.Int));
		else if (val.Type == TypeSInt32)
			value = double(val.Int);
		sym = new PSymbolConstNumeric(name, TypeFloat64, value);
	}
	AddConstant(sc, symt, cls, sym);
}

void ParseEnumDefinition(FScanner &sc, PSymbolTable *symt, PClassActor *cls, PNamespace *ns)
{
	sc.MustGetToken('{');
	// Each name takes the previous value plus one unless it gives its own. For example, {A, B = 5,
	// C} gives 0, 5, 6.
	int value = 0;
	while (!sc.CheckToken('}'))
	{
		sc.MustGetToken(TK_Identifier);
		const FName name(sc.TokenText);
		if (sc.CheckToken('='))
		{
			FxExpression *expr = ParseExpression(sc, cls, ns);
			// When the expression fails, the name is still added, with the running counter value.
			if (expr == nullptr)
			{
				FScriptPosition(sc).Message(MSGSEV_Error, "Error while resolving expression of '%s'", name.GetChars());
			}
			else if (!expr->isConstant())
			{
				FScriptPosition(sc).Message(MSGSEV_Error, "'%s' must be constant", name.GetChars());
				delete expr;
			}
			else
			{
				value = ConstantIntValue(static_cast<FxConstant *>(expr)->GetValue());
				delete expr;
			}
		}
		AddConstant(sc, symt, cls, new PSymbolConstNumeric(name, TypeSInt32, value));
		// A closing brace may come straight after a name or after a comma, so a trailing comma is
		// accepted. The ';' after the brace is required.
		if (sc.CheckToken('}'))
			break;
		sc.MustGetToken(',');
		// The counter wraps as a 32-bit register does.
		value = int(uint32_t(value) + 1u);
	}
	sc.MustGetToken(';');
}

void ParseDecorate(FScanner &sc, PNamespace *ns)
{
	for (;;)
	{
		// The position is saved before each token so that the default branch can rewind and let an
		// old-style decoration read that token itself.
		const FScanner::SavedPos pos = sc.SavePos();
		if (!sc.GetToken())
			return;
		switch (sc.TokenKind)
		{
		case TK_Include:
			ParseInclude(sc, ns);
			break;
		case TK_Const:
			ParseConstantDefinition(sc, &ns->NamespaceSymbols, nullptr, ns);
			break;
		case TK_Enum:
			ParseEnumDefinition(sc, &ns->NamespaceSymbols, nullptr, ns);
			break;
		case ';':
			sc.ScriptError("Unexpected ';'");
		case TK_Identifier:
			// The top-level keywords are matched as identifiers, without regard to case.
			if (!strcasecmp(sc.TokenText, "ACTOR"))
			{
				ParseActor(sc, ns);
				break;
			}
			if (!strcasecmp(sc.TokenText, "PICKUP"))
			{
				ParseOldDecoration(sc, 2, ns);
				break;
			}
			if (!strcasecmp(sc.TokenText, "BREAKABLE"))
			{
				ParseOldDecoration(sc, 1, ns);
				break;
			}
			if (!strcasecmp(sc.TokenText, "PROJECTILE"))
			{
				ParseOldDecoration(sc, 3, ns);
				break;
			}
			if (!strcasecmp(sc.TokenText, "DAMAGETYPE"))
			{
				ParseDamageDefinition(sc);
				break;
			}
			// Any other word, like any token not handled above, is rewound and read as a plain
			// old-style decoration, kind 0.
			[[fallthrough]];
		default:
			sc.RestorePos(pos);
			ParseOldDecoration(sc, 0, ns);
			break;
		}
	}
}

void ParseAllDecorate()
{
	int lastlump = 0;
	int lump;
	// FindLump advances lastlump, so each DECORATE lump is read once, in directory order. Each
	// lump gets a fresh namespace and its own entry on the chain, so it cannot include itself.
	while ((lump = Wads.FindLump("DECORATE", &lastlump)) != -1)
	{
		FScanner sc(lump);
		PNamespace *ns = Namespaces.NewNamespace(lump);
		IncludeChainEntry entry(lump);
		ParseDecorate(sc, ns);
	}
}
