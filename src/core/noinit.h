#pragma once
// The tag of constructors that leave a value's bytes as they are. Objects
// constructed over their class's defaults (the actors) construct their
// members with it, so that a default such as a name, a texture or a vector
// is not overwritten by the member's own starting value.

enum ENoInit
{
	NoInit
};
