// The tables from scanner tokens to grammar terminals and back.

#include <gtest/gtest.h>

#include <set>

#include "core/name.h"
#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_terminals.h"

namespace
{

// Taken while the program loads, before any case can have built the map.
const unsigned TerminalsAtLoad = TerminalMap.CountUsed();

class TerminalTables : public testing::Test
{
protected:
	// This runs once for the suite. It checks that the map was still empty when the program
	// loaded, then builds the map for all the cases.
	static void SetUpTestSuite()
	{
		// Empty at program load: the map is built on first use.
		ASSERT_EQ(TerminalsAtLoad, 0u);
		BuildTerminalMap();
	}
};

TEST_F(TerminalTables, OperatorsAndCharactersHaveTheirOwnTerminals)
{
	std::set<int> seen;
	// Each operator token from TK_ColonColon to TK_MulMul has an entry without a name. It also has
	// a terminal of its own, and that terminal leads back to the token.
	for (int token = TK_ColonColon; token <= TK_MulMul; token++)
	{
		const TokenMapEntry *entry = TerminalMap.CheckKey(int16_t(token));
		ASSERT_NE(entry, nullptr) << token;
		EXPECT_EQ(entry->TokenName, 0);
		EXPECT_TRUE(seen.insert(entry->TokenType).second) << token;
		EXPECT_EQ(TerminalToToken[entry->TokenType], token);
	}
	// Single-character tokens are keyed by the character itself. Their terminals go into the same
	// set, so they must also differ from the operators' terminals.
	for (char c : std::string("!%&()*+,-./:;<=>?[]^{|}~"))
	{
		const TokenMapEntry *entry = TerminalMap.CheckKey(int16_t(c));
		ASSERT_NE(entry, nullptr) << c;
		EXPECT_TRUE(seen.insert(entry->TokenType).second) << c;
		EXPECT_EQ(TerminalToToken[entry->TokenType], c);
	}
	// The arrow and the characters # and @ have no entry.
	EXPECT_EQ(TerminalMap.CheckKey(int16_t(TK_Arrow)), nullptr);
	EXPECT_EQ(TerminalMap.CheckKey(int16_t('#')), nullptr);
	EXPECT_EQ(TerminalMap.CheckKey(int16_t('@')), nullptr);
}

TEST_F(TerminalTables, KeywordsCarryTheirNames)
{
	struct Case
	{
		int Token;
		int Terminal;
		int Name;
	};
	// Two spellings of a sized type share one terminal but keep their own names. Keywords listed
	// with name 0 carry no name.
	const Case cases[] = {
		{ TK_SByte, YT_SInt8, NAME_sByte },     { TK_Int8, YT_SInt8, NAME_int8 },
		{ TK_Byte, YT_UInt8, NAME_Byte },       { TK_UInt8, YT_UInt8, NAME_uint8 },
		{ TK_Short, YT_SInt16, NAME_Short },    { TK_Int16, YT_SInt16, NAME_int16 },
		{ TK_UShort, YT_UInt16, NAME_uShort },  { TK_UInt16, YT_UInt16, NAME_uint16 },
		{ TK_Int, YT_Int, NAME_Int },           { TK_UInt, YT_UInt, NAME_uInt },
		{ TK_Bool, YT_Bool, NAME_Bool },        { TK_Float, YT_Float, NAME_Float },
		{ TK_Double, YT_Double, NAME_Double },  { TK_Vector2, YT_Vector2, NAME_Vector2 },
		{ TK_Vector3, YT_Vector3, NAME_Vector3 }, { TK_Name, YT_Name, NAME_Name },
		{ TK_Sound, YT_Sound, NAME_Sound },     { TK_State, YT_State, NAME_State },
		{ TK_String, YT_String, NAME_String },  { TK_Map, YT_Map, NAME_Map },
		{ TK_Array, YT_Array, NAME_Array },     { TK_Default, YT_Default, NAME_Default },
		{ TK_Color, YT_Color, NAME_Color },     { TK_Void, YT_Void, 0 },
		{ TK_Property, YT_Property, 0 },        { TK_Let, YT_Let, NAME_let },
		{ TK_Include, YT_Include, NAME_Include }, { TK_Class, YT_Class, 0 },
		{ TK_States, YT_States, 0 },            { TK_Bright, YT_Bright, 0 },
		{ TK_Dot, YT_DotKeyword, 0 },           { TK_Super, YT_Super, 0 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(FScanner::TokenName(c.Token).GetChars());
		const TokenMapEntry *entry = TerminalMap.CheckKey(int16_t(c.Token));
		ASSERT_NE(entry, nullptr);
		EXPECT_EQ(entry->TokenType, c.Terminal);
		EXPECT_EQ(entry->TokenName, c.Name);
	}
}

TEST_F(TerminalTables, RefusedAndIdentifierOnlyKeywordsHaveNoEntry)
{
	const int refused[] = { TK_Char, TK_Long, TK_ULong, TK_ForEach, TK_Auto, TK_Var, TK_Volatile,
		                    TK_Float32, TK_InstanceOf, TK_Exec, TK_DefaultProperties, TK_Ref, TK_Event,
		                    TK_Throws, TK_Public, TK_Ignores, TK_Localized, TK_Latent, TK_Singular,
		                    TK_Config, TK_Coerce, TK_Iterator, TK_Global, TK_None };
	// Refused keywords have no entry at all.
	for (int token : refused)
		EXPECT_EQ(TerminalMap.CheckKey(int16_t(token)), nullptr) << FScanner::TokenName(token).GetChars();
}

TEST_F(TerminalTables, EveryAcceptedKeywordHasItsOwnTerminal)
{
	// Apart from the four shared type terminals, no two keywords meet.
	std::set<int> terminals;
	int entries = 0;
	// This counts the entries over all keyword tokens and the distinct terminals they reach.
	// Entries exceed terminals by four. The distinct terminals fill the whole range from YT_Action
	// up to YT_NumTerminals.
	for (int token = TK_Action; token <= TK_LastToken; token++)
	{
		const TokenMapEntry *entry = TerminalMap.CheckKey(int16_t(token));
		if (entry == nullptr)
			continue;
		entries++;
		terminals.insert(entry->TokenType);
	}
	EXPECT_EQ(entries - int(terminals.size()), 4);
	EXPECT_EQ(int(terminals.size()), YT_NumTerminals - YT_Action);
}

TEST_F(TerminalTables, TerminalsBackToTokens)
{
	// Shared terminals name the sized spelling.
	EXPECT_EQ(TerminalToToken[YT_SInt8], TK_Int8);
	EXPECT_EQ(TerminalToToken[YT_UInt8], TK_UInt8);
	EXPECT_EQ(TerminalToToken[YT_SInt16], TK_Int16);
	EXPECT_EQ(TerminalToToken[YT_UInt16], TK_UInt16);
	EXPECT_EQ(TerminalToToken[YT_Identifier], TK_Identifier);
	EXPECT_EQ(TerminalToToken[YT_StringConst], TK_StringConst);
	EXPECT_EQ(TerminalToToken[YT_NonWhitespace], TK_NonWhitespace);
	// The two end terminals come from no token, so they map back to 0.
	EXPECT_EQ(TerminalToToken[YT_EndOfInput], 0);
	EXPECT_EQ(TerminalToToken[YT_EndOfFile], 0);
	// Every other terminal is produced by some token.
	for (int t = YT_Identifier; t < YT_NumTerminals; t++)
	{
		// YT_EndOfFile is skipped because it maps back to 0.
		if (t != YT_EndOfFile)
		{
			EXPECT_NE(TerminalToToken[t], 0) << t;
		}
	}
}

TEST_F(TerminalTables, BuiltOnceEvenWhenCalledAgain)
{
	// A second build adds no entries.
	auto count = TerminalMap.CountUsed();
	BuildTerminalMap();
	EXPECT_EQ(TerminalMap.CountUsed(), count);
}

} // namespace
