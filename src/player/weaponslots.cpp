#include "player/weaponslots.h"

TArray<FString> KeyConfWeapons;
