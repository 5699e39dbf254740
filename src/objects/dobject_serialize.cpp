// The saving halves of collected objects and thinkers: the base object's
// keys, the script-declared fields, the check that every Serialize chain
// reached the base, and the "thinkers" lists.

#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "platform/i_system.h"

void DObject::Serialize(FSerializer &arc)
{
	// 256 or 0, as the flag's own value; full saves write it even when 0.
	int32_t justspawned = int32_t(ObjFlags & ObjJustSpawned);
	int32_t nospawn = 0;
	::Serialize(arc, "justspawned", justspawned, save_full ? nullptr : &nospawn);
	// A damaged save must not set the collector's or the lists' own flags.
	if (arc.isReading())
		ObjFlags |= uint32_t(justspawned) & ObjJustSpawned;
	ObjFlags |= ObjSerialised;
}

void DObject::SerializeUserVars(FSerializer &arc)
{
	PClass *cls = GetClass();
	if (cls == nullptr)
		return;
	if (arc.isWriting())
		cls->WriteAllFields(arc, this);
	else if (arc.isReading())
		cls->ReadAllFields(arc, this);
}

void DObject::CheckIfSerialized() const
{
	if (!(ObjFlags & ObjSerialised))
	{
		PClass *type = StaticType();
		I_FatalError("BUG: %s::Serialize\n(or one of its superclasses) needs to call\nSuper::Serialize\n",
		    type != nullptr ? type->TypeIdent.GetChars() : "==some object==");
	}
}

void DThinker::SerializeThinkers(FSerializer &arc, bool /*keepPlayers*/)
{
	if (arc.isWriting())
	{
		arc.BeginArray("thinkers");
		for (int stat = 0; stat <= MAX_STATNUM; stat++)
		{
			arc.BeginArray(nullptr);
			for (FThinkerList *list : {&Thinkers[stat], &FreshThinkers[stat]})
			{
				DThinker *sentinel = list->ListSentinel;
				if (sentinel == nullptr)
					continue;
				for (DThinker *thinker = sentinel->NextInList; thinker != sentinel; thinker = thinker->NextInList)
				{
					DThinker *ref = thinker;
					::Serialize(arc, nullptr, ref, static_cast<DThinker **>(nullptr));
				}
			}
			arc.EndArray();
		}
		arc.EndArray();
		return;
	}

	if (!arc.isReading() || !arc.BeginArray("thinkers"))
		return;
	for (int stat = 0; stat <= MAX_STATNUM; stat++)
	{
		if (!arc.BeginArray(nullptr))
			continue;
		unsigned count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
		{
			// The typed reference takes only thinkers.
			DThinker *thinker = nullptr;
			::Serialize(arc, nullptr, thinker, static_cast<DThinker **>(nullptr));
			if (thinker == nullptr)
				continue;
			if (thinker->ObjFlags & ObjSentinel)
			{
				// A list's own sentinel in a second list would end its walks.
				arc.ReportError("Invalid object reference for '%s'\n", "thinkers");
				continue;
			}
			if (thinker->NextInList != nullptr)
				thinker->Remove();
			if (thinker->ObjFlags & ObjDestroyed)
				continue;
			if (thinker->ObjFlags & ObjJustSpawned)
				FreshThinkers[stat].AddTail(thinker);
			else
				Thinkers[stat].AddTail(thinker);
			thinker->PostSerialize();
		}
		arc.EndArray();
	}
	arc.EndArray();
}
