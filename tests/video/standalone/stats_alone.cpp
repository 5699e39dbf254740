// A statistics page in a program of core's objects alone: the registry needs
// nothing of the drawing code, so the subsystems below it can offer pages.

#include <cstdio>
#include <cstring>

#include "core/stats.h"

namespace
{

class FAlonePage : public FStat
{
public:
	FAlonePage() : FStat("alone") {}
	FString GetStats() override { return "alone page"; }
};

FAlonePage Page;

} // namespace

int main()
{
	if (FStat::FindStat("ALONE") != &Page)
		return 1;
	Page.ToggleStat();
	if (!Page.IsActive())
		return 2;
	FStat::DumpRegisteredStats();
	FStat::ToggleStat("nosuchpage");
	printf("registry stands alone\n");
	return 0;
}
