// The named constants of one file: literals at once, then sweeps until one
// makes no progress, since a constant may use any other in any order.

#include <cmath>

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/frontends/yscript/ycc_compiler.h"

namespace
{

// A double as a 32-bit integer, truncated toward zero; NaN and values out
// of range give the pattern every x86 conversion gives for them.
int TruncateToInt(double value)
{
	if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0)
		return int(0x80000000u);
	return int(value);
}

// Clears the flag on every way out of an evaluation attempt.
class FErrorOutScope
{
public:
	FErrorOutScope() { FScriptPosition::errorout = true; }
	~FErrorOutScope() { FScriptPosition::errorout = false; }
	FErrorOutScope(const FErrorOutScope &) = delete;
	FErrorOutScope &operator=(const FErrorOutScope &) = delete;
};

} // namespace

void YCCCompiler::CopyConstants(std::vector<YCC_ConstantWork> &dest, TArray<YCC_ConstantDef *> &Constants, PStruct *cls,
    PSymbolTable *ot)
{
	for (YCC_ConstantDef *c : Constants)
		dest.push_back({c, cls, ot, ExpVal()});
}

void YCCCompiler::CompileAllConstants()
{
	std::vector<YCC_ConstantWork> constantwork;
	CopyConstants(constantwork, TopConstants, nullptr, &TargetNamespace->NamespaceSymbols);
	for (YCC_ClassWork *c : ClassWorks)
		CopyConstants(constantwork, c->ConstantList, c->Type(), &c->Type()->TypeSymbols);
	for (YCC_StructWork *s : StructWorks)
		CopyConstants(constantwork, s->ConstantList, s->Type(), &s->Type()->TypeSymbols);

	// Literals need no evaluation; what is left keeps its order.
	size_t kept = 0;
	for (size_t i = 0; i < constantwork.size(); i++)
	{
		if (constantwork[i].Definition->Value->Kind == AST_ExprConstant)
			AddConstant(constantwork[i]);
		else
			constantwork[kept++] = constantwork[i];
	}
	constantwork.resize(kept);

	// Each sweep tries what is left in order, compacting it in place: the
	// next item tried is always the one after the last, as if each defined
	// constant were taken out of the list on the spot, without the cost of
	// shifting the rest down each time.
	while (constantwork.size() > 0)
	{
		kept = 0;
		for (size_t i = 0; i < constantwork.size(); i++)
		{
			if (CompileConstant(&constantwork[i]))
				AddConstant(constantwork[i]);
			else
				constantwork[kept++] = constantwork[i];
		}
		if (kept == constantwork.size())
		{
			for (YCC_ConstantWork &work : constantwork)
				Error(work.Definition, "%s is not a constant", work.Definition->Name.GetChars());
			break;
		}
		constantwork.resize(kept);
	}
}

bool YCCCompiler::CompileConstant(YCC_ConstantWork *def)
{
	FCompileContext ctx(TargetNamespace, def->OwnerType, false);
	FxExpression *exp = nullptr;
	try
	{
		// A constant that waits for another one fails quietly here and is
		// tried again in the next sweep; so does one that cannot convert.
		exp = ConvertNode(def->Definition->Value);
		FErrorOutScope quiet;
		exp = exp->Resolve(ctx);
	}
	catch (...)
	{
		// A node raises before it replaces or deletes itself, and a parent
		// stores a child's replacement only once the child returns, so
		// the tree is whole and every node in it is still owned by it.
		delete exp;
		return false;
	}
	if (exp == nullptr)
		return false;
	const bool isconst = exp->isConstant();
	if (isconst)
		def->Value = ConstantValue(exp);
	delete exp;
	return isconst;
}

void YCCCompiler::AddConstant(YCC_ConstantWork &constant)
{
	YCC_ConstantDef *def = constant.Definition;
	auto *val = def->Value;
	ExpVal &c = constant.Value;
	const bool literal = val->Kind == AST_ExprConstant;
	auto *lit = static_cast<YCC_ExprConstant *>(val);
	PType *type = literal ? val->ValueType : c.Type;

	PSymbolConst *sym;
	if (type == TypeString)
	{
		sym = new PSymbolConstString(def->Name, literal ? *lit->Value.String : c.GetString());
	}
	else if (type->GetClass() == RUNTIME_CLASS(PInt))
	{
		int value;
		if (literal)
			value = lit->Value.Int;
		else if (c.Type->VmRegKind == REGT_INT)
			value = c.Int;
		else if (c.Type->VmRegKind == REGT_FLOAT)
			value = TruncateToInt(c.Float);
		else
			value = 0;
		sym = new PSymbolConstNumeric(def->Name, type, value);
	}
	else if (type->GetClass() == RUNTIME_CLASS(PFloat))
	{
		if (def->Enum != nullptr)
			Error(def, "Enum members must be integer values");
		double value;
		if (literal)
			value = lit->Value.Float;
		else if (c.Type->VmRegKind == REGT_FLOAT)
			value = c.Float;
		else
			value = type == TypeUInt32 ? double(unsigned(c.Int)) : double(c.Int);
		sym = new PSymbolConstNumeric(def->Name, type, value);
	}
	else
	{
		Error(val, "Bad type for constant definiton");
		// Later uses of the name find it and say nothing more.
		sym = new PSymbolConstNumeric(def->Name, TypeError, 0);
	}
	def->ConstSymbol = sym;
	constant.TargetTable->ReplaceSymbol(sym);
}

int YCCCompiler::IntConstFromNode(YCC_TreeNode *node, PStruct *cls)
{
	FCompileContext ctx(TargetNamespace, cls, false);
	FxExpression *ex = new FxIntCast(ConvertNode(node), false);
	ex = ex->Resolve(ctx);
	if (ex == nullptr)
		return 0;
	if (!ex->isConstant())
	{
		Error(node, "Expression is not constant");
		delete ex;
		return 0;
	}
	const ExpVal &value = ConstantValue(ex);
	const int result = value.Type->VmRegKind == REGT_FLOAT ? TruncateToInt(value.Float) : value.GetInt();
	delete ex;
	return result;
}
