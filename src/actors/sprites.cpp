// The sprite table.

#include "actors/sprites.h"

#include <cctype>
#include <cstring>

#include "scripting/vm/vm.h"

TArray<spritedef_t> sprites;
unsigned NumStdSprites;

namespace
{

// The previous lookup: state compilers ask for the same sprite many times
// in a row.
struct FLastSprite
{
	char Key[5] = {};
	int Index = -1;
	unsigned TableSize = 0;
} LastSprite;

} // namespace

int GetSpriteIndex(const char *spritename, bool add)
{
	char key[5] = {};
	for (int i = 0; i < 4 && spritename[i] != '\0'; i++)
		key[i] = char(toupper(static_cast<unsigned char>(spritename[i])));

	// The shortcut never changes a result: a remembered index must still
	// name the key (the table is emptied at every start), and a remembered
	// miss holds only for a lookup that does not add, in a table that did
	// not grow.
	if (memcmp(key, LastSprite.Key, 5) == 0)
	{
		const int index = LastSprite.Index;
		if (index >= 0 && unsigned(index) < sprites.Size() && memcmp(sprites[index].name, key, 5) == 0)
			return index;
		if (index < 0 && !add && LastSprite.TableSize == sprites.Size())
			return -1;
	}

	memcpy(LastSprite.Key, key, 5);
	LastSprite.TableSize = sprites.Size();
	for (unsigned i = 0; i < sprites.Size(); i++)
	{
		if (memcmp(sprites[i].name, key, 5) == 0)
			return LastSprite.Index = int(i);
	}
	if (!add)
		return LastSprite.Index = -1;

	spritedef_t def = {};
	memcpy(def.name, key, 5);
	LastSprite.Index = int(sprites.Push(def));
	LastSprite.TableSize = sprites.Size();
	return LastSprite.Index;
}

namespace
{

// GetSpriteIndex(Name sprite), static; scripts never add sprites.
int AActor_GetSpriteIndex(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FName name(VMReadInt(params, defaults, numparams, 0));
	if (numrets < 1)
		return 0;
	rets[0].SetInt(GetSpriteIndex(name.GetChars(), false));
	return 1;
}

VMNativeFunction *AActor_GetSpriteIndex_VMPtr;
const AFuncDesc AActor_GetSpriteIndex_Desc = {"AActor", "GetSpriteIndex", AActor_GetSpriteIndex,
    &AActor_GetSpriteIndex_VMPtr};

} // namespace

AREG_RECORD(AActor_GetSpriteIndex_Desc);
