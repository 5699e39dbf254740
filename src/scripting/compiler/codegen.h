#pragma once
// Expression nodes: the tree both script front ends build for every body,
// default value and constant, resolved in an FCompileContext and emitted
// through a VMFunctionBuilder. Every node follows one contract: Resolve
// consumes the node and returns what takes its place (itself, a
// replacement, a folded constant, or null after reporting an error).

#include <cstdint>
#include <new>

#include "core/fstring.h"
#include "core/memarena.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"
#include "objects/types.h"
#include "scripting/vm/vmbuilder.h"

class FxCompoundStatement;
class FxExpression;
class FxLocalVariableDeclaration;
class PFunction;
class PNamespace;
class PSymbol;
class PSymbolTable;

// Severities of FScriptPosition::Message as the compiler uses them.
enum
{
	MSGSEV_Warning = 0,
	MSGSEV_Fatal = 1,
	MSGSEV_Error = 2,       // counted; fatal with errorout
	MSGSEV_OptError = 3,    // an error only in strict mode
	MSGSEV_DebugWarn = 4,   // developer 1 and up
	MSGSEV_DebugWarn2 = 5,  // developer 2 and up
	MSGSEV_DebugLog = 8,    // developer 3 and up
};

// The most operator nodes a front end puts into one expression. Resolving,
// simplifying and emitting walk an operand chain by recursion, one call per
// operator, so a longer chain would exhaust the stack; scripts chain a few
// dozen at most. Past it the front end counts "Expression nested too deeply".
constexpr int MaxOperatorDepth = 25000;

// Every node's memory. Deleting a node runs its destructor only; the
// whole arena is emptied once all functions are built.
extern FMemArena FxAlloc;

// The kind code of each node class; nodes recognise each other by it.
enum EFxType
{
	EFX_Expression,
	EFX_Identifier,
	EFX_MemberIdentifier,
	EFX_ClassDefaults,
	EFX_Constant,
	EFX_BoolCast,
	EFX_IntCast,
	EFX_FloatCast,
	EFX_NameCast,
	EFX_StringCast,
	EFX_ColorCast,
	EFX_SoundCast,
	EFX_TypeCast,
	EFX_PlusSign,
	EFX_MinusSign,
	EFX_UnaryNotBitwise,
	EFX_UnaryNotBoolean,
	EFX_SizeAlign,
	EFX_PreIncrDecr,
	EFX_PostIncrDecr,
	EFX_Assign,
	EFX_AssignSelf,
	EFX_Binary, // every binary operator class
	EFX_BinaryLogical,
	EFX_DotCross,
	EFX_Conditional,
	EFX_Abs,
	EFX_ATan2,
	EFX_New,
	EFX_MinMax,
	EFX_Random,
	EFX_RandomPick,
	EFX_FRandom,
	EFX_Random2,
	EFX_ClassMember,
	EFX_StructMember,
	EFX_LocalVariable,
	EFX_Self,
	EFX_ArrayElement,
	EFX_FunctionCall,
	EFX_MemberFunctionCall,
	EFX_ActionSpecialCall,
	EFX_FlopFunctionCall,
	EFX_VMFunctionCall,
	EFX_Sequence, // and FxCompoundStatement
	EFX_Reserved45,
	EFX_IfStatement,
	EFX_Reserved47,
	EFX_WhileLoop,
	EFX_DoWhileLoop,
	EFX_ForLoop,
	EFX_JumpStatement,
	EFX_ReturnStatement,
	EFX_ClassTypeCast,
	EFX_ClassPtrCast,
	EFX_StateByIndex,
	EFX_RuntimeStateIndex,
	EFX_MultiNameState,
	EFX_Reserved58,
	EFX_Nop,
	EFX_LocalVariableDeclaration,
	EFX_SwitchStatement,
	EFX_CaseStatement,
	EFX_VectorValue,
	EFX_VectorBuiltin,
	EFX_TypeCheck,
	EFX_DynamicCast,
	EFX_GlobalVariable,
	EFX_Super,
	EFX_StackVariable,
	EFX_MultiAssign,
	EFX_StaticArray,
	EFX_StaticArrayVariable,
	EFX_CVar,
	EFX_NamedNode,
	EFX_GetClass,
	EFX_GetParentClass,
	EFX_StrLen,
	EFX_ColorLiteral,
	EFX_GetDefaultByType,
	EFX_FontCast,
	EFX_COUNT
};
static_assert(EFX_FontCast == 80, "kind codes are fixed");

// Where an expression is being resolved: the function, class, namespace
// and language version, and the enclosing loop, switch and block.
struct FCompileContext
{
	// A function body.
	FCompileContext(PNamespace *spc, PFunction *func, PPrototype *ret, bool fromdecorate, int stateindex,
	    int statecount, int lump, const VersionInfo &ver);
	// A constant expression, array size, default or property value of cls.
	FCompileContext(PNamespace *spc, PStruct *cls, bool fromdecorate);
	~FCompileContext();
	FCompileContext(const FCompileContext &) = delete;
	FCompileContext &operator=(const FCompileContext &) = delete;

	PSymbol *FindInClass(FName identifier, PSymbolTable *&symt);
	PSymbol *FindInSelfClass(FName identifier, PSymbolTable *&symt);
	PSymbol *FindGlobal(FName identifier);
	FxLocalVariableDeclaration *FindLocalVariable(FName name);
	// Whether a variable with these flags may not be written from here.
	bool CheckWritable(int flags);
	// Keeps one return prototype per function; reports disagreements.
	void CheckReturn(PPrototype *proto, const FScriptPosition &pos);

	FxExpression *ControlStatement = nullptr;
	FxExpression *Loop = nullptr;
	FxCompoundStatement *Block = nullptr;
	PPrototype *ReturnPrototype = nullptr;
	PFunction *Function = nullptr;
	PStruct *Class = nullptr;
	bool FromDecorate = false;
	int StateIndex = -1;
	int StateCount = 0;
	int Lump = -1;
	bool Unsafe = false;
	TDeletingArray<FxLocalVariableDeclaration *> FunctionArgs;
	PNamespace *CurrentNamespace = nullptr;
	VersionInfo Version;
	FString VersionText;
};

// A typed constant: an integer (bool, name, sound, colour and state label
// included), a double, a pointer or a string, by the register type of Type.
struct ExpVal
{
	ExpVal() : Type(TypeSInt32), Int(0) {}
	ExpVal(const ExpVal &other) : Type(other.Type), pointer(nullptr) { CopyFrom(other); }
	ExpVal &operator=(const ExpVal &other)
	{
		if (this != &other)
		{
			Release();
			Type = other.Type;
			CopyFrom(other);
		}
		return *this;
	}
	~ExpVal() { Release(); }

	int GetInt() const;
	unsigned GetUInt() const { return unsigned(GetInt()); }
	double GetFloat() const;
	void *GetPointer() const { return RegKind() == REGT_POINTER ? pointer : nullptr; }
	const FString GetString() const;
	bool GetBool() const;
	FName GetName() const;

	// Makes the value a string of the string type.
	void SetString(const FString &text);

	PType *Type;
	union
	{
		int Int;
		double Float;
		void *pointer;
		alignas(FString) char str[sizeof(FString)];
	};

private:
	int RegKind() const { return Type != nullptr ? int(Type->VmRegKind) : int(REGT_NIL); }
	bool HoldsString() const { return RegKind() == REGT_STRING; }
	const FString &Str() const { return *std::launder(reinterpret_cast<const FString *>(str)); }
	void Release();
	void CopyFrom(const ExpVal &other);
};

class FxExpression
{
protected:
	FxExpression(EFxType kind, const FScriptPosition &pos) : Position(pos), Kind(kind) {}

public:
	virtual ~FxExpression() = default;

	// Nodes live in FxAlloc; deleting one returns nothing.
	void *operator new(size_t size) { return FxAlloc.Alloc(size); }
	void operator delete(void *) {}

	virtual FxExpression *Resolve(FCompileContext &ctx);
	virtual bool isConstant() const { return false; }
	virtual bool RequestAddress(FCompileContext &ctx, bool *writable);
	virtual PPrototype *ReturnProto();
	virtual VMFunction *GetDirectFunction(const VersionInfo &) { return nullptr; }
	virtual bool CheckReturn() { return false; }
	virtual int GetBitValue() { return -1; }
	virtual ExpEmit Emit(VMFunctionBuilder *build);
	virtual void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &patchspots_yes,
	    TArray<unsigned> &patchspots_no);

	void EmitStatement(VMFunctionBuilder *build);
	bool IsObject() const;
	bool IsResizableArray() const;
	bool IsInteger() const;

	// The node's place in the script; every message of the node names it.
	FScriptPosition Position;
	PType *ValueType = nullptr;
	bool Resolved = false;
	bool NeedResult = true;
	EFxType Kind;
};

// How messages name a language version: "YScript version 4.1.0", or
// "DECORATE" below 2.3.
FString VersionTextOf(const VersionInfo &ver);
bool ArePointerTypesCompatible(PType *dest, PType *source, bool forcompare = false);
bool CheckArgumentCount(const char *funcname, const TArray<FxExpression *> &args, int min, int max,
    const FScriptPosition &pos);
PClass *FindClassInNamespace(FName name, PNamespace *spc);
