#pragma once
// The YScript syntax tree: one parsed file as typed nodes in an arena. Every
// list of the tree is a ring of siblings through the header links, held by
// its first node; the last node is the first one's Prev. Nodes are plain data
// cut from the tree's node arena, never freed one by one: the tree frees its
// arenas when the file's compile is over, and nothing may keep a node beyond
// that.

#include <cstddef>
#include <cstdint>

#include "core/memarena.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_codes.h"

class PType;
class PStruct;
class PSymbolType;
class PSymbolConst;

enum EYCCTreeNodeType : int
{
	AST_Identifier,
	AST_Class,
	AST_Struct,
	AST_Enum,
	AST_EnumTerm,
	AST_States,
	AST_StatePart,
	AST_StateLabel,
	AST_StateStop,
	AST_StateWait,
	AST_StateFail,
	AST_StateLoop,
	AST_StateGoto,
	AST_StateLine,
	AST_VarName,
	AST_VarInit,
	AST_Type,
	AST_BasicType,
	AST_MapType,
	AST_DynArrayType,
	AST_ClassType,
	AST_Expression,
	AST_ExprID,
	AST_ExprTypeRef,
	AST_ExprConstant,
	AST_ExprFuncCall,
	AST_ExprMemberAccess,
	AST_ExprUnary,
	AST_ExprBinary,
	AST_ExprTernary,
	AST_FuncParm,
	AST_Statement,
	AST_CompoundStmt,
	AST_ContinueStmt,
	AST_BreakStmt,
	AST_ReturnStmt,
	AST_ExpressionStmt,
	AST_IterationStmt,
	AST_IfStmt,
	AST_SwitchStmt,
	AST_CaseStmt,
	AST_AssignStmt,
	AST_LocalVarStmt,
	AST_FuncParamDecl,
	AST_ConstantDef,
	AST_Declarator,
	AST_VarDeclarator,
	AST_FuncDeclarator,
	AST_Default,
	AST_FlagStmt,
	AST_PropertyStmt,
	AST_ExprVector,
	AST_DeclFlags,
	AST_ExprClassCast,
	AST_StaticArray,
	AST_Property,

	NUM_AST_NODE_TYPES
};

// The state options of a state line.
enum
{
	YCC_StateBright = 1,
	YCC_StateFast = 2,
	YCC_StateSlow = 4,
	YCC_StateNoDelay = 8,
	YCC_StateCanRaise = 16,
};

// The header of every node.
struct YCC_TreeNode
{
	YCC_TreeNode *Next;
	YCC_TreeNode *Prev;
	FString *SourceFile; // interned in the tree's string arena
	int32_t SourceLump;
	int32_t Line;
	EYCCTreeNodeType Kind;
};

struct YCC_Identifier : YCC_TreeNode
{
	FName Name;
};

// Struct, class, enum, constant and property nodes start with a name and the
// type symbol the compiler makes for them.
struct YCC_NamedNode : YCC_TreeNode
{
	FName Name;
	PSymbolType *Symbol;
};

struct YCC_Struct : YCC_NamedNode
{
	uint32_t Flags; // EYCCQualifiers
	YCC_TreeNode *Members;
	PStruct *ResolvedType;
	VersionInfo Version;
};

struct YCC_Class : YCC_Struct
{
	YCC_Identifier *Parent;
	YCC_Identifier *Replaced;
};

struct YCC_ConstantDef;

struct YCC_Enum : YCC_NamedNode
{
	EYCCTypeCode BaseType;
	YCC_ConstantDef *Values;
};

// Follows an enum's constants in a body list.
struct YCC_EnumTerm : YCC_TreeNode
{
};

struct YCC_StatePart : YCC_TreeNode
{
};

struct YCC_States : YCC_TreeNode
{
	YCC_StatePart *Parts;
	YCC_Identifier *Usage;
};

struct YCC_StateLabel : YCC_StatePart
{
	FName Label;
};

struct YCC_StateStop : YCC_StatePart
{
};

struct YCC_StateWait : YCC_StatePart
{
};

struct YCC_StateFail : YCC_StatePart
{
};

struct YCC_StateLoop : YCC_StatePart
{
};

struct YCC_Expression;

struct YCC_StateGoto : YCC_StatePart
{
	YCC_Identifier *Qualifier; // before the "::"
	YCC_Identifier *Target;    // the dotted label
	YCC_Expression *Offset;
};

struct YCC_ExprConstant;

struct YCC_StateLine : YCC_StatePart
{
	FString *Sprite;
	uint8_t Options; // YCC_State* bits
	FString *Frames;
	YCC_Expression *Duration;
	YCC_Expression *Offset;
	YCC_ExprConstant *Lights; // read by nothing
	YCC_TreeNode *Action;
};

struct YCC_VarName : YCC_TreeNode
{
	FName Name;
	YCC_Expression *ArraySize;
};

struct YCC_VarInit : YCC_VarName
{
	YCC_Expression *Init;
	bool InitIsList;
};

struct YCC_Type : YCC_TreeNode
{
	YCC_Expression *ArraySize;
};

struct YCC_BasicType : YCC_Type
{
	EYCCTypeCode Code;
	YCC_Identifier *UserType;
	bool IsConst;
};

struct YCC_MapType : YCC_Type
{
	YCC_Type *KeyType;
	YCC_Type *ValueType;
};

struct YCC_DynArrayType : YCC_Type
{
	YCC_Type *ElementType;
};

struct YCC_ClassType : YCC_Type
{
	YCC_Identifier *BaseClass;
};

struct YCC_Expression : YCC_TreeNode
{
	EYCCOperator Operation;
	PType *ValueType; // null until known
};

struct YCC_ExprID : YCC_Expression
{
	FName Identifier;
};

struct YCC_ExprTypeRef : YCC_Expression
{
	PType *ReferencedType;
};

// One cell as wide as a double; ValueType tells which member holds it.
union YCC_ConstantValue
{
	int32_t Int;
	uint32_t UInt;
	double Float;
	int32_t Name; // a name index
	FString *String; // interned in the tree's string arena
};

struct YCC_ExprConstant : YCC_Expression
{
	YCC_ConstantValue Value;
};

struct YCC_FuncParm;

struct YCC_ExprFuncCall : YCC_Expression
{
	YCC_Expression *Function;
	YCC_FuncParm *Arguments;
};

struct YCC_ExprMemberAccess : YCC_Expression
{
	YCC_Expression *Left;
	FName Member;
};

struct YCC_ExprUnary : YCC_Expression
{
	YCC_Expression *Operand;
};

struct YCC_ExprBinary : YCC_Expression
{
	YCC_Expression *Left;
	YCC_Expression *Right;
	// Binary operators on the longest path down from this one, itself
	// included; the parser bounds it before anything walks the tree.
	int32_t ChainDepth;
};

struct YCC_ExprTernary : YCC_Expression
{
	YCC_Expression *Test;
	YCC_Expression *IfTrue;
	YCC_Expression *IfFalse;
};

struct YCC_FuncParm : YCC_TreeNode
{
	YCC_Expression *Value;
	FName Label; // None for a positional argument
};

struct YCC_Statement : YCC_TreeNode
{
};

struct YCC_CompoundStmt : YCC_Statement
{
	YCC_Statement *Content;
};

struct YCC_ContinueStmt : YCC_Statement
{
};

struct YCC_BreakStmt : YCC_Statement
{
};

struct YCC_ReturnStmt : YCC_Statement
{
	YCC_Expression *Values;
};

struct YCC_ExpressionStmt : YCC_Statement
{
	YCC_Expression *Expression;
};

struct YCC_IterationStmt : YCC_Statement
{
	YCC_Expression *Condition;
	YCC_Statement *Body;
	YCC_Statement *StepList;
	int32_t TestPosition; // 0: before each round, 1: after it
};

struct YCC_IfStmt : YCC_Statement
{
	YCC_Expression *Condition;
	YCC_Statement *ThenBranch;
	YCC_Statement *ElseBranch;
};

struct YCC_SwitchStmt : YCC_Statement
{
	YCC_Expression *Condition;
	YCC_Statement *Content;
};

struct YCC_CaseStmt : YCC_Statement
{
	YCC_Expression *Condition; // null for the default label
};

struct YCC_AssignStmt : YCC_Statement
{
	YCC_Expression *Targets;
	YCC_Expression *AssignedValues;
	int32_t AssignOperator; // EYCCOperator
};

struct YCC_VarInit;

struct YCC_LocalVarStmt : YCC_Statement
{
	YCC_Type *VarType;
	YCC_VarInit *Vars;
};

struct YCC_FuncParamDecl : YCC_TreeNode
{
	YCC_Type *ParamType;
	YCC_Expression *Default;
	FName Name;
	uint32_t Flags;
};

struct YCC_ConstantDef : YCC_NamedNode
{
	YCC_Expression *Value;
	PSymbolConst *ConstSymbol;
	YCC_Enum *Enum; // the enum the constant belongs to, or null
};

struct YCC_Declarator : YCC_TreeNode
{
	YCC_Type *DeclType;
	uint32_t Flags;
	VersionInfo Version;
};

struct YCC_VarDeclarator : YCC_Declarator
{
	YCC_VarName *Names;
};

struct YCC_FuncDeclarator : YCC_Declarator
{
	YCC_FuncParamDecl *Params;
	FName Name;
	YCC_Statement *Body; // a compound statement, or null
	YCC_Identifier *UsageNames;
};

struct YCC_Default : YCC_Statement
{
	YCC_Statement *Content;
};

struct YCC_FlagStmt : YCC_Statement
{
	YCC_Identifier *FlagName;
	bool Set;
};

struct YCC_PropertyStmt : YCC_Statement
{
	YCC_Identifier *Property;
	YCC_Expression *Values;
};

struct YCC_ExprVector : YCC_Expression
{
	YCC_Expression *X;
	YCC_Expression *Y;
	YCC_Expression *Z; // null for two components
};

// Collects a declaration's qualifiers while it is parsed; the declaring node
// takes over Flags and Version.
struct YCC_DeclFlags : YCC_TreeNode
{
	YCC_Identifier *ScopeNames;
	VersionInfo Version;
	uint32_t Flags;
};

struct YCC_ExprClassCast : YCC_Expression
{
	FName ClassName;
	YCC_FuncParm *Arguments;
};

struct YCC_StaticArray : YCC_Statement
{
	YCC_Type *ElementType;
	FName Name;
	YCC_Expression *Values;
};

struct YCC_Property : YCC_NamedNode
{
	YCC_Identifier *Body; // the fields the property sets
};

// Splices the ring other behind the last node of the ring first. A null
// first ring is an internal fault of the compiler and ends the program.
void AppendTreeNodeSibling(YCC_TreeNode *first, YCC_TreeNode *other);

// One parsed file.
struct YCC_AST
{
	YCC_AST() : SyntaxArena(10240) {}
	YCC_AST(const YCC_AST &) = delete;
	YCC_AST &operator=(const YCC_AST &) = delete;

	// A node of the given size made during compilation: a ring of one that
	// takes its position from the basis, when there is one.
	YCC_TreeNode *InitNode(size_t size, EYCCTreeNodeType type, YCC_TreeNode *basis);

	FSharedStringArena Strings; // file names, sprite and frame texts, string constants
	FMemArena SyntaxArena;      // every node
	YCC_TreeNode *TopNode = nullptr;
};

// The tree while it is read, with what reading it needs.
struct YCCParseState : public YCC_AST
{
	// A node of the given size at the current scanner's file; the caller
	// sets its line.
	YCC_TreeNode *InitNode(size_t size, EYCCTreeNodeType type);

	VersionInfo ParseVersion; // the version the file declared
	FScanner *sc = nullptr;   // the scanner now feeding tokens

	// What the parse has cut from the node arena, rounded as the arena
	// rounds; the parser's benchmark reports it per node.
	size_t NodeCount = 0;
	size_t NodeBytes = 0;
};
