// Member access: folded struct chains, vector and colour components,
// play/ui checks, meta fields, read-only holders and stack structs.

#include <cstring>

#include "playsim/actor.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_member.h"
#include "codegen_body_testing.h"

namespace
{

class MemberTest : public CodegenTest
{
protected:
	// Resolves x in the body's context and keeps everything printed in Messages, so FirstError can
	// read the diagnostic; the result is null when resolution failed.
	FxExpression *Resolve(FBody &body, FxExpression *x)
	{
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(body.Ctx); });
		return out;
	}
	// Gives the text of the first parsed message, or the raw printed output in parentheses when
	// nothing parsed, so a failing expectation still shows what came out.
	std::string FirstError()
	{
		auto messages = ParseMessages(Messages);
		return messages.empty() ? "(" + Messages + ")" : messages[0].Text;
	}
	std::string Messages;
};

// A resolved use of a local, its type then changed as name resolution
// changes it for member access.
FxExpression *UseAs(FBody &body, FxLocalVariableDeclaration *decl, PType *type)
{
	// Resolved first with its declared type, and only then is ValueType overwritten, so the member
	// node built on top sees the replaced type, e.g. a colour argument seen as the colour struct.
	FxExpression *use = Use(decl)->Resolve(body.Ctx);
	use->ValueType = type;
	return use;
}

TEST_F(MemberTest, StructChainsFoldIntoOneLoad)
{
	// Outer { int pad; Inner in; }, Inner { double d; int x; }
	PStruct *inner = NewStruct(FName("MemberTestInner"), nullptr);
	inner->AddField(FName("d"), TypeFloat64);
	PField *x = inner->AddField(FName("x"), TypeSInt32);
	PStruct *outer = NewStruct(FName("MemberTestOuter"), nullptr);
	outer->AddField(FName("pad"), TypeSInt32);
	PField *in = outer->AddField(FName("in"), inner, VFLAG_ReadOnly);
	// The folded load addresses x inside in inside the outer struct, so its offset is the sum of
	// both field offsets.
	const int offset = int(in->FieldOffset + x->FieldOffset);
	// With pad before in and d before x, neither part is zero, so the sum differs from either
	// offset alone.
	ASSERT_GT(offset, 8);

	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(outer), "p");
	// p.in.x as a class member access wrapped in a struct member access; a single LW with no
	// separate address add shows the two levels were merged.
	auto *chain = new FxStructMember(new FxClassMember(Use(p), in, Here), x, Here);
	ASSERT_TRUE(body.Compile(Block({Return(chain)}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LW, OP_RET));
	// The LW's c operand indexes the integer constant table, where the combined offset must sit.
	EXPECT_EQ(body.Impl->KonstD[body.Build.Code[0].c], offset);
	std::vector<uint8_t> memory(64);
	const int value = 1234;
	// Plants 1234 at the combined offset in a zeroed 64-byte block; the function gets the block's
	// address and must return exactly that value.
	memcpy(memory.data() + offset, &value, sizeof(value));
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data()))}).D, 1234);

	// The read-only flag of the outer level reaches the folded field.
	FBody assign;
	auto *q = assign.Arg(NewPointer(outer), "q");
	// x has no read-only flag of its own, only in does, yet assigning p.in.x must still fail
	// resolution.
	EXPECT_FALSE(assign.Resolve(new FxAssign(new FxStructMember(new FxClassMember(Use(q), in, Here), x, Here), Int(1))));
	EXPECT_NE(assign.Messages.find("Expression must be a modifiable value"), std::string::npos) << assign.Messages;
}

TEST_F(MemberTest, FieldsThroughAPointerLoadAndStore)
{
	PStruct *rec = NewStruct(FName("MemberTestRec"), nullptr);
	rec->AddField(FName("a"), TypeSInt32);
	PField *f = rec->AddField(FName("f"), TypeFloat64);
	FBody body;
	auto *p = body.Arg(NewPointer(rec), "p");
	ASSERT_TRUE(body.Compile(Block({new FxAssign(new FxClassMember(Use(p), f, Here), new FxConstant(2.5, Here))})))
	    << body.Messages;
	// The address is p plus the field offset (ADDA_RK), the double constant is loaded (LKF) and
	// stored as a double through that address (SDP); the old value is never read.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_ADDA_RK, OP_LKF, OP_SDP, OP_RET));
	double memory[4] = {};
	Execute(body.Impl, {VMValue(static_cast<void *>(memory))}, REGT_INT, 0);
	// memory is an array of doubles, so the byte offset of f divided by 8 names the element the
	// store reached.
	EXPECT_EQ(memory[f->FieldOffset / 8], 2.5);

	// Behind a read-only pointer (the class defaults) nothing is writable.
	FBody ro;
	// The second argument of NewPointer makes the pointee read-only, so even a plain field behind
	// it can't be assigned.
	auto *r = ro.Arg(NewPointer(rec, true), "r");
	EXPECT_FALSE(ro.Resolve(new FxAssign(new FxClassMember(Use(r), f, Here), new FxConstant(1.0, Here))));
	EXPECT_NE(ro.Messages.find("Expression must be a modifiable value"), std::string::npos) << ro.Messages;
}

TEST_F(MemberTest, VectorComponents)
{
	const char *names[] = {"X", "Y", "Z"};
	for (int i = 0; i < 3; ++i)
	{
		PSymbolTable *symt;
		// X, Y and Z are looked up in the vector type's own symbol table; a missing one stops the
		// loop before anything is compiled.
		auto *field = static_cast<PField *>(TypeVector3->TypeSymbols.FindSymbolInTable(FName(names[i]), symt));
		ASSERT_NE(field, nullptr);
		// A local: component register i.
		FBody body({TypeFloat64});
		auto *v = body.Arg(TypeVector3, "v");
		ASSERT_TRUE(body.Compile(Block({Return(new FxStructMember(UseAs(body, v, TypeVector3), field, Here))})))
		    << body.Messages;
		// As an argument the vector fills three float registers, here 1, 2 and 3, so component i
		// returns i + 1.
		EXPECT_EQ(body.Run({VMValue(1.0), VMValue(2.0), VMValue(3.0)}, REGT_FLOAT).F, i + 1.0);

		// An out parameter: 8 bytes on per component.
		FBody out({TypeFloat64});
		auto *o = new FxLocalVariableDeclaration(TypeVector3, FName("o"), nullptr, VFLAG_Out, Here);
		// Giving the declaration a pointer register makes it a reference into memory rather than
		// three float registers, so components are read at byte offsets.
		o->SetReg(ExpEmit(&out.Build, REGT_POINTER));
		out.Ctx.FunctionArgs.Push(o);
		// The pointer takes one parameter cell, matching the single VMValue passed to Run.
		out.ParamCells++;
		ASSERT_TRUE(out.Compile(Block({Return(new FxStructMember(UseAs(out, o, TypeVector3), field, Here))})))
		    << out.Messages;
		// The first instruction's constant operand is the component's byte offset: 0, 8 and 16 for
		// X, Y and Z.
		EXPECT_EQ(out.Impl->KonstD[out.Build.Code[0].c], 8 * i);
		double memory[3] = {4.0, 5.0, 6.0};
		// With {4, 5, 6} in memory, component i reads 4 + i.
		EXPECT_EQ(out.Run({VMValue(static_cast<void *>(memory))}, REGT_FLOAT).F, 4.0 + i);
	}
}

TEST_F(MemberTest, ColourComponents)
{
	const struct
	{
		const char *name;
		int value;
	} cases[] = {{"a", 0x11}, {"r", 0x22}, {"g", 0x33}, {"b", 0xF4}};
	for (const auto &c : cases)
	{
		PSymbolTable *symt;
		auto *field = static_cast<PField *>(TypeColorStruct->TypeSymbols.FindSymbolInTable(FName(c.name), symt));
		ASSERT_NE(field, nullptr) << c.name;
		FBody body({TypeSInt32});
		auto *col = body.Arg(TypeColor, "col");
		// The argument is declared as the colour type but used as the colour struct, as name
		// resolution would retype it; the member must then resolve to a 32-bit int.
		FxExpression *out = Resolve(body, new FxStructMember(UseAs(body, col, TypeColorStruct), field, Here));
		ASSERT_NE(out, nullptr) << c.name << Messages;
		EXPECT_EQ(out->ValueType, TypeSInt32) << c.name;
		ASSERT_TRUE(body.Compile(Block({Return(out)}))) << body.Messages;
		EXPECT_EQ(body.Run({VMValue(int(0x112233F4))}).D, c.value) << c.name;
	}
}

TEST_F(MemberTest, Errors)
{
	PStruct *rec = NewStruct(FName("MemberTestErrors"), nullptr);
	PField *ui = rec->AddField(FName("uifield"), TypeSInt32, VFLAG_UI);
	PField *plain = rec->AddField(FName("errorsField"), TypeSInt32);

	// A ui member read from play code.
	FBody play;
	// Marks the function itself as play code, the context a ui field may not be read from.
	play.Func->VariantList[0].VariantFlags |= VFLAG_Play;
	auto *p = play.Arg(NewPointer(rec), "p");
	EXPECT_EQ(Resolve(play, new FxClassMember(Use(p), ui, Here)), nullptr);
	EXPECT_EQ(FirstError(), "Can't read ui field uifield from play context");

	// A struct value with no address.
	FBody body;
	// A register leaf with Addressable cleared has a value but no memory address, so there is
	// nothing the field offset could be added to.
	auto *leaf = new FxRegisterLeaf(rec, 0);
	leaf->Addressable = false;
	EXPECT_EQ(Resolve(body, new FxStructMember(leaf, plain, Here)), nullptr);
	EXPECT_EQ(FirstError(), "Unable to dereference left side of errorsField");
}

TEST_F(MemberTest, MetaFieldsAreReadFromTheClassAndNeverAddressed)
{
	PStruct *rec = NewStruct(FName("MemberTestMeta"), nullptr);
	PField *meta = rec->AddField(FName("m"), TypeSInt32, VFLAG_Meta);
	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(rec), "p");
	ASSERT_TRUE(body.Compile(Block({Return(new FxClassMember(Use(p), meta, Here))}))) << body.Messages;
	// OP_META fetches the metadata block of the object's class and LW reads the field from it, so
	// the LW's base register b must be META's destination a.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_META, OP_LW, OP_RET));
	EXPECT_EQ(body.Build.Code[1].b, body.Build.Code[0].a);

	FBody assign;
	auto *q = assign.Arg(NewPointer(rec), "q");
	// A meta field is never addressed as writable, so assignment fails even though the field has
	// no read-only flag.
	EXPECT_FALSE(assign.Resolve(new FxAssign(new FxClassMember(Use(q), meta, Here), Int(1))));
	EXPECT_NE(assign.Messages.find("Expression must be a modifiable value"), std::string::npos);
}

TEST_F(MemberTest, AMetaFieldReadsTheValueOfTheObjectsClass)
{
	// Only actor classes carry a metadata block.
	PClass *cls = RUNTIME_CLASS(AActor)->CreateDerivedClass("MemberTestMetaHolder", RUNTIME_CLASS(AActor)->Size);
	PField *meta = cls->AddField(FName("limit"), TypeSInt32, VFLAG_Meta);
	// InitializeDefaults is what must leave MetaBlock allocated; the assertion stops the test
	// before the memcpy if it did not.
	cls->InitializeDefaults();
	ASSERT_NE(cls->MetaBlock, nullptr);
	const int limit = 1234;
	memcpy(cls->MetaBlock + meta->FieldOffset, &limit, sizeof(limit));

	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(cls), "p");
	ASSERT_TRUE(body.Compile(Block({Return(new FxClassMember(Use(p), meta, Here))}))) << body.Messages;
	// The object is made from cls, so META finds cls's block and the planted 1234 comes back; the
	// object is destroyed after the check.
	DObject *obj = cls->CreateNew();
	VMValue arg(obj);
	EXPECT_EQ(body.Run({arg}).D, limit);
	obj->Destroy();
}

TEST_F(MemberTest, StackVariablesReadThroughTheFramePointer)
{
	FBody body;
	// A pointer register stands for the frame and is marked Fixed; every case below expects this
	// same register as its base.
	body.Build.FramePointer = ExpEmit(&body.Build, REGT_POINTER);
	body.Build.FramePointer.Fixed = true;
	const int frame = body.Build.FramePointer.RegNumber;
	struct Case
	{
		const char *what;
		PType *type;
		int offset, bit;
		std::vector<int> ops;
	} cases[] = {
		{"int at 8", TypeSInt32, 8, -1, {OP_LW}},
		{"object at 0", NewPointer(RUNTIME_CLASS(DTestNode)), 0, -1, {OP_LOS}},
		{"bit at 0", TypeBool, 0, 2, {OP_LBIT}},
		{"bit at 4", TypeBool, 4, 1, {OP_ADDA_RK, OP_LBIT}},
	};
	for (const Case &c : cases)
	{
		auto *var = new FxStackVariable(c.type, c.offset, Here);
		// Cases with a bit index of 0 or more are bool bits; -1 loads the whole value.
		var->membervar->BitIndex = c.bit;
		FxExpression *out = Resolve(body, var);
		ASSERT_NE(out, nullptr) << c.what;
		const unsigned start = body.Build.Code.Size();
		// Emitting into the shared builder and freeing the result at once lets later cases reuse
		// registers; only instructions from start on are compared.
		out->Emit(&body.Build).Free(&body.Build);
		std::vector<int> ops;
		for (unsigned i = start; i < body.Build.Code.Size(); ++i)
			ops.push_back(body.Build.Code[i].op);
		EXPECT_EQ(ops, c.ops) << c.what;
		// The first instruction takes the frame register as its base, whether it is the load
		// itself or the ADDA_RK needed for a bit at a nonzero offset.
		EXPECT_EQ(body.Build.Code[start].b, frame) << c.what;
		if (c.bit >= 0)
		{
			// The last instruction's c operand is the bit mask: bit 2 gives 4, bit 1 gives 2.
			EXPECT_EQ(body.Build.Code.Last().c, 1 << c.bit) << c.what;
		}
		delete out;
	}
}

int GlobalCounter;
uint8_t GlobalFlags;
struct
{
	double pad;
	int value;
} GlobalRecord;

TEST_F(MemberTest, EngineGlobals)
{
	// A field whose offset is the address of a C++ global; code loads that address as a constant
	// (LKA) and reads or writes through it.
	auto *counter = new PField(FName("counter"), TypeSInt32, 0, reinterpret_cast<uintptr_t>(&GlobalCounter));
	// Read and written at run time through the address constant.
	FBody body({TypeSInt32});
	ASSERT_TRUE(body.Compile(Block({new FxAssign(new FxGlobalVariable(counter, Here), Int(5)),
	    Return(new FxGlobalVariable(counter, Here))})))
	    << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LKA, OP_LI, OP_SW, OP_LKA, OP_LW, OP_RET));
	GlobalCounter = 0;
	// The function stores 5 through the address and then reads it back, so both the result and
	// GlobalCounter show 5.
	EXPECT_EQ(Execute(body.Impl, {}, REGT_INT).D, 5);
	EXPECT_EQ(GlobalCounter, 5);

	// A bit of a flag byte.
	auto *flag = new PField(FName("flag"), TypeBool, 0, reinterpret_cast<uintptr_t>(&GlobalFlags));
	flag->BitIndex = 2;
	FBody bit({TypeBool});
	ASSERT_TRUE(bit.Compile(Block({Return(new FxGlobalVariable(flag, Here))}))) << bit.Messages;
	EXPECT_THAT(bit.Ops(), testing::ElementsAre(OP_LKA, OP_LBIT, OP_RET));
	// 4 has bit 2 set, so the flag reads 1; 3 sets only bits 0 and 1, so it reads 0.
	GlobalFlags = 4;
	EXPECT_EQ(bit.Run({}).D, 1);
	GlobalFlags = 3;
	EXPECT_EQ(bit.Run({}).D, 0);

	// A member of a global struct folds into the global's address.
	PStruct *rec = NewStruct(FName("MemberTestGlobalRecord"), nullptr);
	rec->AddField(FName("pad"), TypeFloat64);
	PField *value = rec->AddField(FName("value"), TypeSInt32);
	auto *record = new PField(FName("record"), rec, 0, reinterpret_cast<uintptr_t>(&GlobalRecord));
	FBody member({TypeSInt32});
	// value lies after pad, yet the ops are one LKA and one LW, with no separate address add
	// between them.
	ASSERT_TRUE(member.Compile(Block({Return(new FxStructMember(new FxGlobalVariable(record, Here), value, Here))})))
	    << member.Messages;
	EXPECT_THAT(member.Ops(), testing::ElementsAre(OP_LKA, OP_LW, OP_RET));
	GlobalRecord.value = 42;
	EXPECT_EQ(member.Run({}).D, 42);

	// Read-only without internal access: never writable.
	auto *fixed = new PField(FName("fixed"), TypeSInt32, VFLAG_ReadOnly, reinterpret_cast<uintptr_t>(&GlobalCounter));
	FBody ro;
	EXPECT_FALSE(ro.Resolve(new FxAssign(new FxGlobalVariable(fixed, Here), Int(1))));
	EXPECT_NE(ro.Messages.find("Expression must be a modifiable value"), std::string::npos) << ro.Messages;
}

} // namespace
