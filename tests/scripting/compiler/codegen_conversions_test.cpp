// The conversion nodes: folds, the nodes that stay and their code, and the
// errors.

#include <cmath>
#include <limits>

#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"
#include "core/i_error.h"
#include "sound/s_sound.h"
#include "support/developer_level.h"
#include "video/v_font.h"
#include "codegen_testing.h"

namespace
{

// Selects the conversion node that Wrap builds around an operand. ToInt and ToIntExplicit both
// build FxIntCast and differ only in its third argument. In ConstantsFold the explicit form folds
// 3.7 to 3 without the truncation message and turns a name constant into its name number, where
// ToInt reports "Numeric type expected".
enum ECast
{
	ToBool,
	ToInt,
	ToIntExplicit,
	ToFloat,
	ToName,
	ToString,
	ToColor,
	ToSound,
};

// Builds a fresh conversion node that takes x as its operand. Any value not matched by a case,
// ToSound included, falls to the default and becomes an FxSoundCast, so a new enumerator needs its
// own case here.
FxExpression *Wrap(ECast cast, FxExpression *x)
{
	switch (cast)
	{
	case ToBool: return new FxBoolCast(x);
	// The false second argument leaves the truncation warning for non-constant floats on;
	// TruncatingAValueWarnsDevelopersOnly passes true there to silence it.
	case ToInt: return new FxIntCast(x, false);
	case ToIntExplicit: return new FxIntCast(x, false, true);
	case ToFloat: return new FxFloatCast(x);
	case ToName: return new FxNameCast(x);
	case ToString: return new FxStringCast(x);
	case ToColor: return new FxColorCast(x);
	default: return new FxSoundCast(x);
	}
}

class ConversionTest : public CodegenTest
{
protected:
	// Resolves the conversion; the printed messages land in Messages.
	FxExpression *Convert(ECast cast, FxExpression *x)
	{
		// Every call resolves in a new context bound to DTestNode, so nothing a previous
		// conversion did carries into the next one.
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *out = nullptr;
		// Resolve may hand back a different node than the wrapper: a folded constant, the operand
		// itself, or null on an error. The caller therefore uses and deletes only the returned
		// pointer. Printed captures everything printed during resolution.
		Messages = Printed([&] { out = Wrap(cast, x)->Resolve(ctx); });
		return out;
	}
	// Overwritten by each Convert call, so it holds the output of the latest conversion only.
	std::string Messages;
};

// Shared by the fold table and the machine comparison. As a constant it folds to INT32_MIN for an
// int and to true for a bool.
const double NaN = std::nan("");

TEST_F(ConversionTest, ConstantsFold)
{
	struct Case
	{
		ECast cast;
		FxConstant *input;
		PType *type;      // of the result
		double value;     // read as int or float by the type
		const char *text; // a message, or null for none
	} cases[] = {
		{ToIntExplicit, new FxConstant(3.7, Here), TypeSInt32, 3, nullptr},
		{ToInt, new FxConstant(3.7, Here), TypeSInt32, 3, "Truncation of floating point constant 3.700000"},
		{ToInt, new FxConstant(3.0, Here), TypeSInt32, 3, nullptr},
		{ToInt, new FxConstant(-2.5, Here), TypeSInt32, -2, "Truncation of floating point constant -2.500000"},
		{ToInt, new FxConstant(NaN, Here), TypeSInt32, INT32_MIN, "Truncation of floating point constant nan"},
		{ToIntExplicit, new FxConstant(1e10, Here), TypeSInt32, INT32_MIN, nullptr},
		{ToInt, new FxConstant(4294967295.0, Here), TypeSInt32, INT32_MIN,
		    "Truncation of floating point constant 4294967295.000000"},
		{ToFloat, FxConstant::MakeTyped(TypeUInt32, -1, Here), TypeFloat64, 4294967295.0, nullptr},
		{ToFloat, new FxConstant(-1, Here), TypeFloat64, -1.0, nullptr},
		{ToBool, new FxConstant(0.0, Here), TypeBool, 0, nullptr},
		{ToBool, new FxConstant(-0.0, Here), TypeBool, 0, nullptr},
		{ToBool, new FxConstant(NaN, Here), TypeBool, 1, nullptr},
		{ToBool, new FxConstant(Here), TypeBool, 0, nullptr},
		{ToBool, new FxConstant(5, Here), TypeBool, 1, nullptr},
		{ToColor, new FxConstant(FString(""), Here), TypeColor, -1, nullptr},
		{ToName, new FxConstant(FString(""), Here), TypeName, NAME_None, nullptr},
		{ToName, new FxConstant(FString("Actor"), Here), TypeName, NAME_Actor, nullptr},
		{ToInt, new FxConstant(FName(NAME_Actor), Here), TypeSInt32, 0, "Numeric type expected, got \"Actor\""},
		{ToIntExplicit, new FxConstant(FName(NAME_Actor), Here), TypeSInt32, NAME_Actor, nullptr},
		{ToFloat, new FxConstant(FName(NAME_Actor), Here), TypeFloat64, 0, "Numeric type expected, got \"Actor\""},
	};
	// Each input is consumed by Convert, and the folded result is deleted at the end of the
	// iteration. Worked examples from the table: -2.5 truncates toward zero to -2; NaN, 1e10 and
	// 4294967295.0 all fold to INT32_MIN; an unsigned constant built from -1 widens to
	// 4294967295.0, not -1.0; as a bool, -0.0 is false and NaN is true.
	for (const Case &c : cases)
	{
		FxExpression *out = Convert(c.cast, c.input);
		ASSERT_NE(out, nullptr) << Messages;
		// Every case here must fold; a conversion that stayed a node would have no value to
		// compare.
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(out->ValueType, c.type);
		const ExpVal &val = static_cast<FxConstant *>(out)->value;
		// Float results are compared exactly as doubles. The others go through GetInt against
		// int(c.value), which is exact because every integer in the table, INT32_MIN and the name
		// numbers included, fits a double.
		if (c.type == TypeFloat64)
		{
			EXPECT_EQ(val.GetFloat(), c.value);
		}
		else
		{
			EXPECT_EQ(val.GetInt(), int(c.value));
		}
		// The folded constant carries the position of the input, so later messages about it point
		// at the original text.
		EXPECT_EQ(out->Position.Line, Here.Line);
		if (c.text != nullptr)
		{
			EXPECT_NE(Messages.find(c.text), std::string::npos) << Messages;
		}
		else
		{
			// A case without text must print nothing at all, not merely lack one particular
			// message.
			EXPECT_EQ(Messages, "");
		}
		delete out;
	}
	// The optional errors are warnings unless strict.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
}

// A name constant converted to a string folds to the name's spelling.
TEST_F(ConversionTest, StringsOfNames)
{
	FxExpression *out = Convert(ToString, new FxConstant(FName(NAME_Actor), Here));
	ASSERT_NE(out, nullptr);
	EXPECT_STREQ(static_cast<FxConstant *>(out)->value.GetString().GetChars(), "Actor");
	delete out;
}

// A conversion with no meaning for its operand prints one error and resolves to null instead of a
// node. The Vector3 register case shows the check covers non-constant operands too.
TEST_F(ConversionTest, ImpossibleConversionsReportAndVanish)
{
	struct Case
	{
		ECast cast;
		FxExpression *input;
		const char *message;
	} cases[] = {
		{ToBool, new FxConstant(FString("text"), Here), "Numeric type expected"},
		{ToColor, new FxConstant(true, Here), "Cannot convert to color"},
		{ToSound, new FxConstant(true, Here), "Cannot convert to sound"},
		{ToFloat, new FxRegisterLeaf(TypeVector3, 0), "Numeric type expected"},
		{ToName, new FxConstant(3, Here), "Cannot convert to name"},
		{ToString, new FxConstant(3, Here), "Cannot convert to string"},
		{ToInt, new FxConstant(FString("3"), Here), "Numeric type expected"},
	};
	for (const Case &c : cases)
	{
		// The counter is global and cumulative, so it is cleared per case to check that each
		// failure counts exactly one error.
		FScriptPosition::ErrorCounter = 0;
		EXPECT_EQ(Convert(c.cast, c.input), nullptr) << c.message;
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
		EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	}
}

// Covers every conversion node, including FxFontCast and FxTypeCast, which Wrap cannot build; that
// is why the cases hold finished nodes.
TEST_F(ConversionTest, AnOperandWithoutAValueTypeIsReportedAndVanishes)
{
	// What an earlier error leaves in an operand's place has no value type.
	struct Case
	{
		FxExpression *conversion;
		const char *message;
	} cases[] = {
		{new FxBoolCast(new FxNop(Here)), "Numeric type expected"},
		{new FxIntCast(new FxNop(Here), false), "Numeric type expected"},
		{new FxIntCast(new FxNop(Here), true, true), "Numeric type expected"},
		{new FxFloatCast(new FxNop(Here)), "Numeric type expected"},
		{new FxNameCast(new FxNop(Here)), "Cannot convert to name"},
		{new FxNameCast(new FxNop(Here), true), "Cannot convert to name"},
		{new FxStringCast(new FxNop(Here)), "Cannot convert to string"},
		{new FxColorCast(new FxNop(Here)), "Cannot convert to color"},
		{new FxSoundCast(new FxNop(Here)), "Cannot convert to sound"},
		{new FxFontCast(new FxNop(Here)), "Cannot convert to font"},
		{new FxTypeCast(new FxNop(Here), TypeSInt32, false), "Trying to cast to invalid type."},
	};
	for (const Case &c : cases)
	{
		FScriptPosition::ErrorCounter = 0;
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *out = c.conversion;
		// out is replaced by what Resolve returns, which must be null here.
		Messages = Printed([&] { out = out->Resolve(ctx); });
		EXPECT_EQ(out, nullptr) << c.message;
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
		EXPECT_EQ(FScriptPosition::ErrorCounter, 1) << c.message;
	}
}

TEST_F(ConversionTest, NonConstantNamesAndPassThrough)
{
	// A name held in a register cannot become an int. Unlike the impossible conversions above, the
	// result is a constant node rather than null, printed alongside the "got a name" message.
	FxExpression *out = Convert(ToInt, new FxRegisterLeaf(TypeName, 2));
	ASSERT_NE(out, nullptr);
	EXPECT_TRUE(out->isConstant());
	EXPECT_NE(Messages.find("Numeric type expected, got a name"), std::string::npos) << Messages;
	delete out;

	// Same kind: the operand itself; plain integers become colours and
	// sounds by type alone.
	struct Case
	{
		ECast cast;
		PType *input;
		PType *result;
	} cases[] = {
		{ToBool, TypeBool, TypeBool},
		{ToFloat, TypeFloat64, TypeFloat64},
		{ToInt, TypeUInt8, TypeSInt32},
		{ToColor, TypeUInt32, TypeColor},
		{ToSound, TypeSInt32, TypeSound},
		{ToName, TypeName, TypeName},
		{ToString, TypeString, TypeString},
	};
	// The wrapper disappears and the leaf itself comes back, but its value type can change. UInt8
	// becomes SInt32, a UInt32 becomes a colour and an SInt32 a sound, with no instruction needed.
	for (const Case &c : cases)
	{
		auto *leaf = new FxRegisterLeaf(c.input, 1);
		FxExpression *result = Convert(c.cast, leaf);
		EXPECT_EQ(result, leaf) << c.input->DescriptiveName();
		EXPECT_EQ(result->ValueType, c.result);
		// result is the leaf, so this deletes the operand built above.
		delete result;
	}
}

TEST_F(ConversionTest, NodesThatStayEmitACast)
{
	struct Case
	{
		ECast cast;
		PType *input;
		int opcode, code;
	} cases[] = {
		{ToInt, TypeFloat64, OP_CAST, CAST_F2I},
		{ToFloat, TypeSInt32, OP_CAST, CAST_I2F},
		{ToFloat, TypeUInt32, OP_CAST, CAST_U2F},
		{ToBool, TypeSInt32, OP_CASTB, CASTB_I},
		{ToBool, TypeFloat64, OP_CASTB, CASTB_F},
		{ToBool, NewPointer(TypeSInt32), OP_CASTB, CASTB_A},
		{ToName, TypeString, OP_CAST, CAST_S2N},
		{ToString, TypeName, OP_CAST, CAST_N2S},
		{ToString, TypeSound, OP_CAST, CAST_SOUND2S},
		{ToColor, TypeString, OP_CAST, CAST_S2COLOR},
		{ToSound, TypeString, OP_CAST, CAST_S2SOUND},
	};
	for (const Case &c : cases)
	{
		// The cast is printed as its enumerator's number.
		SCOPED_TRACE(testing::Message() << c.input->DescriptiveName() << " cast " << c.cast);
		// The operand lives in register 4, which the decoded instruction must read.
		FxExpression *node = Convert(c.cast, new FxRegisterLeaf(c.input, 4));
		ASSERT_NE(node, nullptr);
		ASSERT_FALSE(node->isConstant());
		VMFunctionBuilder build;
		ExpEmit out = node->Emit(&build);
		// A conversion that stays is exactly one instruction, with no extra moves.
		ASSERT_EQ(build.Code.Size(), 1u);
		// The decoded instruction is compared as opcode, result register, operand register 4, and
		// the cast code that selects the conversion.
		EXPECT_EQ(Decode(build)[0], std::make_tuple(c.opcode, int(out.RegNumber), 4, c.code));
		EXPECT_FALSE(out.Constant);
		delete node;
	}

	// Without NeedValue a truth value is the operand itself.
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	// false clears NeedValue, so an integer operand needs no test of its own. Emitting produces no
	// code and returns register 6 as it is.
	FxExpression *test = (new FxBoolCast(new FxRegisterLeaf(TypeSInt32, 6), false))->Resolve(ctx);
	VMFunctionBuilder build;
	ExpEmit out = test->Emit(&build);
	EXPECT_EQ(build.Code.Size(), 0u);
	EXPECT_EQ(out.RegNumber, 6);
	delete test;
}

// At developer level 1 a float-to-int truncation of a non-constant value is silent. At level 2 it
// warns, unless the node's nowarn argument is true.
TEST_F(ConversionTest, TruncatingAValueWarnsDevelopersOnly)
{
	struct Case
	{
		int developer;
		bool nowarn;
		bool warns;
	} cases[] = {
		{1, false, false},
		{2, false, true},
		{2, true, false},
	};
	for (const Case &c : cases)
	{
		// Each iteration makes its own level object, so that level applies while that case
		// resolves.
		DeveloperLevel level(c.developer);
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *node = nullptr;
		std::string out = Printed([&] { node = (new FxIntCast(new FxRegisterLeaf(TypeFloat64, 0), c.nowarn))->Resolve(ctx); });
		EXPECT_EQ(out.find("Truncation of floating point value") != std::string::npos, c.warns) << out;
		delete node;
	}
}

TEST_F(ConversionTest, ConvertedCodeRunsInTheMachine)
{
	// float f0 -> int, returned.
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	VMFunctionBuilder build;
	// Claims float register 0, the register the leaf reads, for the function's single argument
	// before any code is emitted.
	build.Registers[REGT_FLOAT].Get(1);
	FxExpression *node = (new FxIntCast(new FxRegisterLeaf(TypeFloat64, 0), true))->Resolve(ctx);
	ExpEmit out = node->Emit(&build);
	build.Emit(OP_RET, 0x80, REGT_INT, out.RegNumber);
	auto *func = new VMScriptFunction(FName("Truncate"));
	build.MakeFunction(func);
	func->NumArgs = 1;
	// -2.5 passes through the cast instruction and comes back as -2, truncated toward zero like
	// the folded constant in ConstantsFold.
	EXPECT_EQ(RunBoth(func, {VMValue(-2.5)}, REGT_INT).D, -2);
	delete node;
}

// A constant converts to what the same value gives in a variable: the
// cast instruction's result, never a different wrap.
TEST_F(ConversionTest, FoldedConversionsAgreeWithTheMachine)
{
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	VMFunctionBuilder build;
	build.Registers[REGT_FLOAT].Get(1);
	// Builds one function doing the explicit cast on its float argument. Each value below is then
	// both folded and run through it.
	FxExpression *node = (new FxIntCast(new FxRegisterLeaf(TypeFloat64, 0), true, true))->Resolve(ctx);
	ExpEmit out = node->Emit(&build);
	build.Emit(OP_RET, 0x80, REGT_INT, out.RegNumber);
	auto *func = new VMScriptFunction(FName("Convert"));
	build.MakeFunction(func);
	func->NumArgs = 1;
	delete node;

	const double inf = std::numeric_limits<double>::infinity();
	// Values at and just past both ends of the 32-bit range, around 2^32 and far out of range,
	// plus NaN, both infinities, negative zero and a negative fraction.
	const double values[] = {2147483648.0, -2147483648.0, 2147483647.0, -2147483649.0, 2147483647.9, 3000000000.0,
	    4294967295.0, 4294967296.0, -4294967296.0, 1e300, NaN, inf, -inf, -0.0, -0.9};
	for (double v : values)
	{
		FxExpression *folded = Convert(ToIntExplicit, new FxConstant(v, Here));
		ASSERT_NE(folded, nullptr) << v;
		ASSERT_TRUE(folded->isConstant()) << v;
		// Folding must give exactly what the machine gives for the same input, whatever that is
		// for out-of-range values.
		EXPECT_EQ(static_cast<FxConstant *>(folded)->value.GetInt(), RunBoth(func, {VMValue(v)}, REGT_INT).D) << v;
		delete folded;
	}
	// Pins one out-of-range result, 3000000000.0 becoming INT32_MIN, so agreement alone cannot
	// hide both sides changing together.
	EXPECT_EQ(RunBoth(func, {VMValue(3000000000.0)}, REGT_INT).D, INT32_MIN);
}

} // namespace

namespace
{

TEST_F(ConversionTest, AddressConstantsAreTrueUnlessNull)
{
	// The same truth a variable holding the address has at run time.
	FFont font(FName("TestTruthFont"));
	PClassPointer *clsptr = NewClassPointer(RUNTIME_CLASS(DObject));
	struct Case
	{
		FxConstant *input;
		bool truth;
	} cases[] = {
		{new FxConstant(&font, Here), true},
		{new FxConstant(RUNTIME_CLASS(DTestNode), clsptr, Here), true},
		{new FxConstant(static_cast<FFont *>(nullptr), Here), false},
		{new FxConstant(Here), false},
	};
	for (const Case &c : cases)
	{
		// The constant's own truth is checked first, showing that the folded bool matches the
		// truth the value already has.
		EXPECT_EQ(c.input->value.GetBool(), c.truth);
		FxExpression *out = Convert(ToBool, c.input);
		ASSERT_NE(out, nullptr);
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(static_cast<FxConstant *>(out)->value.GetInt(), int(c.truth));
		delete out;
	}
}

TEST_F(ConversionTest, LiteralConstantsHaveTheirTypes)
{
	FFont font(FName("TestLiteralFont"));
	PClassPointer *clsptr = NewClassPointer(RUNTIME_CLASS(DObject));
	struct Case
	{
		FxConstant *constant;
		PType *type;
		int regtype;
	} cases[] = {
		{new FxConstant(true, Here), TypeBool, REGT_INT},
		{new FxConstant(7, Here), TypeSInt32, REGT_INT},
		{new FxConstant(0.5, Here), TypeFloat64, REGT_FLOAT},
		{new FxConstant(FSoundID(2), Here), TypeSound, REGT_INT},
		{new FxConstant(FName(NAME_Actor), Here), TypeName, REGT_INT},
		{new FxConstant(FString("x"), Here), TypeString, REGT_STRING},
		{new FxConstant(RUNTIME_CLASS(DTestNode), clsptr, Here), clsptr, REGT_POINTER},
		{new FxConstant(static_cast<FState *>(nullptr), Here), TypeState, REGT_POINTER},
		{new FxConstant(&font, Here), TypeFont, REGT_POINTER},
		{new FxConstant(Here), TypeNullPtr, REGT_POINTER},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.type->DescriptiveName());
		// The constructor picks the type from its argument alone, a class pointer constant taking
		// the type it is given, and marks the node resolved. These constants are therefore emitted
		// without ever calling Resolve.
		EXPECT_EQ(c.constant->ValueType, c.type);
		EXPECT_EQ(c.constant->value.Type, c.type);
		EXPECT_TRUE(c.constant->Resolved);
		VMFunctionBuilder build;
		EXPECT_EQ(c.constant->Emit(&build).RegType, c.regtype);
		// Never resolved, so the constant is deleted directly.
		delete c.constant;
	}
}

TEST_F(ConversionTest, SoundsByName)
{
	// Unknown names are the empty sound.
	FxExpression *out = Convert(ToSound, new FxConstant(FString("no/such/sound"), Here));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(out->ValueType, TypeSound);
	EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, 0);
	delete out;
}

} // namespace

namespace
{

// Sets the switches that decide how strict and how fatal messages are, for
// one case.
struct FStrictness
{
	// Saves the current global switches in Strict and Out before overwriting them. The destructor
	// puts them back when the case's scope ends, even when an ASSERT returns from the test early.
	FStrictness(bool strict, bool errorout) : Strict(FScriptPosition::StrictErrors), Out(FScriptPosition::errorout)
	{
		FScriptPosition::StrictErrors = strict;
		FScriptPosition::errorout = errorout;
	}
	~FStrictness()
	{
		FScriptPosition::StrictErrors = Strict;
		FScriptPosition::errorout = Out;
	}
	bool Strict, Out;
};

// Shows which messages are warnings and which are errors. Strict mode turns the name-to-number
// warning into an error, a meaningless name conversion is an error either way, and errorout makes
// an error throw instead of printing.
TEST_F(ConversionTest, MessagesBySeverity)
{
	struct Case
	{
		bool strict, errorout;
		int developer;
		ECast cast;
		FxExpression *input;
		const char *kind;  // of the one message printed, or null for none
		const char *text;
		bool raises;       // the error ends the compile at once
	} cases[] = {
		{false, false, 0, ToInt, new FxConstant(FName(NAME_Actor), Here), "warning", "Numeric type expected, got \"Actor\"", false},
		{true, false, 0, ToInt, new FxConstant(FName(NAME_Actor), Here), "error", "Numeric type expected, got \"Actor\"", false},
		{false, false, 0, ToName, new FxConstant(3, Here), "error", "Cannot convert to name", false},
		{false, true, 0, ToName, new FxConstant(3, Here), nullptr, "Cannot convert to name", true},
		{false, false, 0, ToInt, new FxConstant(3.5, Here), "warning", "Truncation of floating point constant 3.500000", false},
		{false, false, 1, ToInt, new FxRegisterLeaf(TypeFloat64, 0), nullptr, nullptr, false},
		{false, false, 2, ToInt, new FxRegisterLeaf(TypeFloat64, 0), "warning", "Truncation of floating point value", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << (c.text != nullptr ? c.text : "silent") << " strict " << c.strict);
		FStrictness strictness(c.strict, c.errorout);
		DeveloperLevel level(c.developer);
		FScriptPosition::ErrorCounter = 0;
		// A raising case bypasses Convert, whose printing wrapper the exception would leave, and
		// catches the error here.
		if (c.raises)
		{
			FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
			FxExpression *x = Wrap(c.cast, c.input);
			try
			{
				x->Resolve(ctx);
				ADD_FAILURE() << "no error raised";
			}
			catch (const CRecoverableError &err)
			{
				EXPECT_NE(std::string(err.GetMessage()).find(c.text), std::string::npos) << err.GetMessage();
				EXPECT_NE(std::string(err.GetMessage()).find("\"test.ys\" line 3"), std::string::npos);
			}
			// The message parsing below applies only to printed output.
			continue;
		}
		FxExpression *out = Convert(c.cast, c.input);
		// Splits the printed text into separate messages with kind, file, line and text, so that
		// exactly one message can be required.
		const std::vector<FCompileMessage> messages = ParseMessages(Messages);
		if (c.kind == nullptr)
		{
			EXPECT_TRUE(messages.empty()) << Messages;
		}
		else
		{
			ASSERT_EQ(messages.size(), 1u) << Messages;
			EXPECT_EQ(messages[0].Kind, c.kind);
			EXPECT_EQ(messages[0].File, "test.ys");
			EXPECT_EQ(messages[0].Line, 3);
			EXPECT_EQ(messages[0].Text, c.text);
		}
		// Only errors raise the counter; a warning, even one that is printed, leaves it at 0.
		EXPECT_EQ(FScriptPosition::ErrorCounter, c.kind != nullptr && std::string(c.kind) == "error" ? 1 : 0);
		delete out;
	}
}

} // namespace
