#pragma once
// A map thing that counts as a secret when it is triggered.

#include "playsim/actor.h"

class ASecretTrigger : public AActor
{
	DECLARE_CLASS(ASecretTrigger, AActor)
};
