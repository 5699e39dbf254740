#pragma once
// The compiler of one parsed YSCRIPT file: sorts the file's declarations
// into work records, creates the class and struct types, defines the
// constants, lays out the fields, and turns syntax trees into the expression
// compiler's unresolved trees. The steps run in a fixed order: class types,
// struct types, constants, fields, then the members that need them.

#include <cstdarg>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/frontends/yscript/ycc_ast.h"
#include "scripting/vm/vm.h"

class DObject;
class FxCompoundStatement;
class PClass;
class AActor;
class FPropertyCells;
class FStateDefinitions;
class PClassActor;
class PNamespace;
class PProperty;
class PSymbolTreeNode;
struct Baggage;
struct FPropertyInfo;

// One struct of the file and its members, sorted by kind. Owned by the
// compiler.
struct YCC_StructWork
{
	YCC_StructWork(YCC_Struct *node, PSymbolTreeNode *sym, YCC_Class *outer)
	    : StructNode(node), OuterClassNode(outer), SelfSymbol(sym)
	{
	}
	virtual ~YCC_StructWork() = default;
	YCC_StructWork(const YCC_StructWork &) = delete;
	YCC_StructWork &operator=(const YCC_StructWork &) = delete;

	FName NodeName() const { return StructNode->Name; }
	PStruct *Type() const { return StructNode->ResolvedType; }

	PSymbolTable MemberSymbols; // tree-node symbols of the members
	YCC_Struct *StructNode;
	YCC_Class *OuterClassNode; // null at file level and for classes
	PStruct *OuterType = nullptr;
	PSymbolTreeNode *SelfSymbol;
	TArray<YCC_Enum *> EnumList;
	TArray<YCC_ConstantDef *> ConstantList;
	TArray<YCC_VarDeclarator *> FieldList;
	TArray<YCC_FuncDeclarator *> FunctionList;
};

struct YCC_ClassWork : public YCC_StructWork
{
	YCC_ClassWork(YCC_Class *node, PSymbolTreeNode *sym) : YCC_StructWork(node, sym, nullptr), ClassNode(node) {}

	PClass *ClassType() const;

	YCC_Class *ClassNode;
	TArray<YCC_Default *> DefaultList;
	TArray<YCC_States *> StatesList;
	TArray<YCC_Property *> PropertyList;
};

// One constant waiting for its value.
struct YCC_ConstantWork
{
	YCC_ConstantDef *Definition;
	PStruct *OwnerType;       // null at file level
	PSymbolTable *TargetTable; // where the symbol goes
	ExpVal Value;
};

class YCCCompiler
{
public:
	YCCCompiler(YCC_AST &tree, DObject *outer, PSymbolTable &symbols, PNamespace *outnamespace, int lumpnum,
	    const VersionInfo &ver);
	~YCCCompiler();
	YCCCompiler(const YCCCompiler &) = delete;
	YCCCompiler &operator=(const YCCCompiler &) = delete;

	// Reports at the node's place and counts.
	void Warn(YCC_TreeNode *node, const char *msg, ...) __attribute__((format(printf, 3, 4)));
	void Error(YCC_TreeNode *node, const char *msg, ...) __attribute__((format(printf, 3, 4)));
	// An error at a position that no node of this tree holds.
	void ErrorAt(const FScriptPosition &where, const char *msg, ...) __attribute__((format(printf, 3, 4)));
	// The same report with the caller's prefix, counting nothing.
	void MessageV(YCC_TreeNode *node, const char *txtcolor, const char *msg, va_list argptr);

	// Every compile step in its fixed order, each running even after errors
	// in an earlier one; the errors counted so far.
	int Compile();

	// The compile steps, in the order they run.
	void CreateClassTypes();
	void CreateStructTypes();
	void CompileAllConstants();
	void CompileAllFields();
	void InitFunctions();
	// Property declarations of every class that has any; false from the
	// first form when the type is no actor class.
	bool CompileProperties(PClass *type, TArray<YCC_Property *> &Properties, FName &prefix);
	void CompileAllProperties();
	// Default instances of all classes, with their default blocks applied.
	void InitDefaults();
	// States, labels and state actions of the actor classes.
	void CompileStates();

	// A written type as a run-time type; TypeError after a message (or, for
	// a few forms, silently).
	PType *DetermineType(PType *outertype, YCC_TreeNode *field, FName name, YCC_Type *ztype, bool allowarraytypes,
	    bool formember);
	PType *ResolveUserType(YCC_BasicType *type, PSymbolTable *sym);
	// The base type wrapped in one fixed-size array per dimension, the first
	// dimension innermost.
	PType *ResolveArraySize(PType *baseType, YCC_Expression *arraysize, PStruct *cls);

	FString FlagsToString(uint32_t flags);

	// Syntax trees to unresolved expression trees.
	FxCompoundStatement *ConvertAST(PStruct *cclass, YCC_TreeNode *ast);
	FxExpression *ConvertNode(YCC_TreeNode *node);
	void ConvertNodeList(TArray<FxExpression *> &args, YCC_TreeNode *head);

	// One statement of a default block, and the two kinds of property.
	void ProcessDefaultFlag(PClassActor *cls, YCC_FlagStmt *flg);
	void ProcessDefaultProperty(PClassActor *cls, YCC_PropertyStmt *prop, Baggage &bag);
	void DispatchProperty(const FPropertyInfo *prop, YCC_PropertyStmt *property, AActor *defaults, Baggage &bag);
	void DispatchScriptProperty(PProperty *prop, YCC_PropertyStmt *property, AActor *defaults, Baggage &bag);

	// A state's action as an unresolved tree: a direct call of an action
	// function, a tree for a wrapper, or null after an error.
	FxExpression *SetupActionFunction(PClass *cls, YCC_TreeNode *af, int StateFlags);

	// A syntax-tree expression as an integer constant, for the state steps.
	int IntConstFromNode(YCC_TreeNode *node, PStruct *cls);

	TArray<YCC_ConstantDef *> TopConstants;
	TArray<YCC_StructWork *> StructWorks; // owned
	TArray<YCC_ClassWork *> ClassWorks;   // owned
	VersionInfo CompilerVersion;
	DObject *OuterObject;
	PSymbolTable *FileLevelNodeSymbols;
	PNamespace *TargetNamespace;
	YCC_AST *AST;
	int Lump;

private:
	void ProcessClass(YCC_Class *node, PSymbolTreeNode *tnode);
	void ProcessStruct(YCC_Struct *node, PSymbolTreeNode *tnode, YCC_Class *outer);
	void ProcessClassMembers(YCC_ClassWork *cls, YCC_TreeNode *members);
	bool ProcessStructMember(YCC_StructWork *work, YCC_TreeNode *node, YCC_Enum *&currentEnum);
	PSymbolTreeNode *AddTreeNode(FName name, YCC_TreeNode *node, PSymbolTable *treenodes, bool searchparents = false);
	void ReportRedefinition(YCC_TreeNode *node, FName name, PSymbol *existing);

	// Steps of the class creation.
	PClass *CreateNativeClass(YCC_ClassWork *c, PClass *parent);
	PClass *CreateScriptClass(YCC_ClassWork *c, PClass *parent);
	void FinishClass(YCC_ClassWork *c, PClass *parent, PClass *type);
	void GivePlaceholder(YCC_ClassWork *c);
	void PublishClassType(YCC_ClassWork *c, PClass *type);
	void SetSourcePath(YCC_ClassWork *c, PClass *type);
	void LinkClassWork(YCC_ClassWork *c, const std::unordered_map<const PClass *, YCC_ClassWork *> &worksbytype);
	void ApplyReplacement(YCC_ClassWork *c);
	void AddEnumTypes(const TArray<YCC_Enum *> &enums, PStruct *owner);

	// Steps of the field layout.
	void CompileFields(PStruct *type, TArray<YCC_VarDeclarator *> &fields, PSymbolTable *treenodes, bool forstruct,
	    bool hasnativechildren);
	uint32_t FieldFlagsOf(YCC_VarDeclarator *field, PStruct *type, FName name);
	void AddNativeFieldOf(PStruct *type, YCC_VarName *name, PType *fieldtype, uint32_t varflags);
	PField *AddScriptField(PStruct *type, YCC_VarName *name, PType *fieldtype, uint32_t varflags);
	bool EmbedsPendingStruct(PStruct *type, const TArray<YCC_VarDeclarator *> &fields,
	    const TArray<YCC_StructWork *> &pending);

	// Steps of the function declarations.
	struct FunctionArgs
	{
		TArray<PType *> Types;
		TArray<uint32_t> Flags;
		TArray<FName> Names;
		TArray<VMValue> Defaults; // one cell per register the argument takes
	};
	void CompileFunction(YCC_StructWork *c, YCC_FuncDeclarator *f, bool forclass);
	uint32_t FunctionUsage(YCC_FuncDeclarator *f);
	uint32_t FunctionFlags(YCC_StructWork *c, YCC_FuncDeclarator *f, uint32_t usage, int &implicitargs);
	bool CompileParams(YCC_StructWork *c, YCC_FuncDeclarator *f, FunctionArgs &args);
	bool DefaultArgOf(YCC_StructWork *c, YCC_FuncDeclarator *f, YCC_FuncParamDecl *p, PType *type,
	    TArray<VMValue> &cells);
	void PlaceVirtual(PClass *cls, YCC_FuncDeclarator *f, PFunction *sym);

	// Steps of the constant evaluation.
	void CopyConstants(std::vector<YCC_ConstantWork> &dest, TArray<YCC_ConstantDef *> &Constants, PStruct *cls,
	    PSymbolTable *ot);
	bool CompileConstant(YCC_ConstantWork *def);
	void AddConstant(YCC_ConstantWork &constant);

	// Steps of the conversion.
	FxExpression *ConvertConstant(YCC_ExprConstant *cnst);
	FxExpression *ConvertFunctionCall(YCC_ExprFuncCall *fcall);
	FxExpression *ConvertUnary(YCC_ExprUnary *unary);
	FxExpression *ConvertBinary(YCC_ExprBinary *binary);
	FxExpression *ConvertClassCast(YCC_ExprClassCast *cc);
	FxExpression *ConvertStatement(YCC_TreeNode *node);
	FxExpression *ConvertLoop(YCC_IterationStmt *iter);
	FxExpression *ConvertLocalVars(YCC_LocalVarStmt *loc);
	FxCompoundStatement *ConvertCompound(YCC_CompoundStmt *compound);

	// Steps of the default blocks.
	void InitClassDefaults(YCC_ClassWork *c);
	void ApplyDefaultBlocks(YCC_ClassWork *c, PClassActor *cls);
	// A default-block value resolved as a constant; null after a message
	// (name is the property named in it).
	FxExpression *DefaultConstant(YCC_Expression *value, PClass *cls, const char *name);
	// The argument cells of a native property; false when the handler must
	// not be called.
	bool ReadPropertyCells(const FPropertyInfo *prop, YCC_PropertyStmt *property, PClass *cls,
	    FPropertyCells &cells);
	bool StoreScriptProperty(PField *field, YCC_Expression *value, PProperty *prop, AActor *defaults, PClass *cls);

	// Steps of the state blocks.
	void CompileClassStates(YCC_ClassWork *c, PClassActor *cls);
	int StateUsage(YCC_States *states, PClassActor *cls);
	void AddStateLine(YCC_StateLine *line, PClassActor *cls, int usage, Baggage &bag);
	bool AddFlowPart(YCC_StatePart *part, PClassActor *cls, FStateDefinitions &builder);

	// The struct or class whose code is being converted.
	PStruct *ConvertClass = nullptr;
};

// Where a syntax node is, for the expression compiler's messages.
FScriptPosition YCCPositionOf(const YCC_TreeNode *node);
