// Property declarations: a property names the fields its values go to and
// is filed among the class's symbols under a name no other symbol can have.

#include "actors/info.h"
#include "objects/symbols.h"
#include "resourcefiles/w_wad.h"
#include "scripting/frontends/propertynames.h"
#include "scripting/frontends/yscript/ycc_compiler.h"

bool YCCCompiler::CompileProperties(PClass *type, TArray<YCC_Property *> &Properties, FName &prefix)
{
	if (!type->IsKindOf(RUNTIME_CLASS(PClassActor)))
	{
		Error(Properties[0], "Properties can only be defined for actors");
		return false;
	}
	for (YCC_Property *p : Properties)
	{
		TArray<PField *> fields;
		YCC_Identifier *id = p->Body;

		// Only the engine's own archive may change the prefix, so that its
		// declarations can match the prefixed names of native properties.
		if (FName(p->Name) == FName("prefix") && Wads.GetLumpFile(Lump) == 0)
		{
			prefix = id->Name;
		}
		else
		{
			do
			{
				auto *f = dyn_cast<PField>(type->TypeSymbols.FindSymbol(id->Name, true));
				if (f == nullptr)
					Error(id, "Variable %s not found in %s", id->Name.GetChars(), type->TypeIdent.GetChars());
				// An empty entry keeps the value count and order; the values
				// meant for it are not stored.
				fields.Push(f);
				id = static_cast<YCC_Identifier *>(id->Next);
			} while (id != p->Body);
		}

		FString propname = FName(p->Name).GetChars();
		if (prefix != NAME_None)
			propname.Format("%s.%s", prefix.GetChars(), FName(p->Name).GetChars());
		const FString qualifiedname = ScriptPropertySymbolName(propname.GetChars());

		auto *sym = new PProperty(FName(qualifiedname), fields);
		if (type->TypeSymbols.AddSymbol(sym) == nullptr)
		{
			sym->Destroy();
			Error(p, "Unable to add property %s to class %s", FName(p->Name).GetChars(),
			    type->TypeIdent.GetChars());
		}
	}
	return true;
}

void YCCCompiler::CompileAllProperties()
{
	for (YCC_ClassWork *c : ClassWorks)
	{
		if (c->PropertyList.Size() == 0)
			continue;
		FName prefix = c->NodeName();
		CompileProperties(c->ClassType(), c->PropertyList, prefix);
	}
}
