#pragma once
// The actor that plays a numbered ambient-sound definition where a map
// places it: its first argument names the definition, the others scale its
// volume and distances. Activation specials switch it on and off.

#include "playsim/actor.h"

struct FAmbientSound;

class AAmbientSound : public AActor
{
	DECLARE_CLASS(AAmbientSound, AActor)
public:
	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void BeginPlay() override;
	void MarkPrecacheSounds() const override;
	void Activate(AActor *activator) override;
	void Deactivate(AActor *activator) override;

	// Advances NextCheck by one pause of the definition.
	void SetTicker(const FAmbientSound *ambient);

	bool Active;
	int32_t NextCheck; // the level time it plays next
};
