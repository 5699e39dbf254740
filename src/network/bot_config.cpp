// The bot definitions of "bots.cfg": blocks of keys and values, each
// turned into a bot's user-info string and skill.

#include <cstdlib>
#include <memory>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "gameflow/teaminfo.h"
#include "network/b_bot.h"
#include "platform/m_specialpaths.h"

namespace
{

constexpr const char *BotConfigName = "bots.cfg";

// What every definition's user information starts with: bots aim without
// the auto-aim help and bob their view a quarter as much.
constexpr const char *DefaultBotInfo = "\\autoaim\\0\\movebob\\.25";

// The team a "team" value names: a number cut to its low byte, or a team
// name in any case; 255 when that is no team.
int BotTeamFromValue(const char *value)
{
	// An empty value would read as the number 0, yet names no team.
	if (*value != '\0' && IsNum(value))
	{
		// strtoll saturates where atoi would overflow; only the low byte
		// counts either way.
		const unsigned team = unsigned(strtoll(value, nullptr, 10)) & 255;
		return TeamLibrary.IsValidTeam(team) ? int(team) : 255;
	}
	for (unsigned i = 0; i < Teams.Size(); i++)
	{
		if (Teams[i].mName.CompareNoCase(value) == 0)
			return int(i);
	}
	return 255;
}

int *SkillField(botskill_t &skill, FScanner &sc)
{
	if (sc.Compare("aiming"))
		return &skill.aiming;
	if (sc.Compare("perfection"))
		return &skill.perfection;
	if (sc.Compare("reaction"))
		return &skill.reaction;
	if (sc.Compare("isp"))
		return &skill.isp;
	return nullptr;
}

// Reads one block after its "{" up to and including its "}".
std::unique_ptr<botdef_t> ReadBotBlock(FScanner &sc)
{
	auto def = std::make_unique<botdef_t>();
	FString info = DefaultBotInfo;
	bool gotclass = false;
	bool gotteam = false;

	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (int *field = SkillField(def->skill, sc))
		{
			sc.MustGetNumber();
			*field = sc.IntValue;
		}
		else if (sc.Compare("name"))
		{
			sc.MustGetString();
			info += "\\name\\";
			info += sc.TokenText;
			def->name = sc.TokenText;
		}
		else if (sc.Compare("team"))
		{
			sc.MustGetString();
			info.AppendFormat("\\team\\%d", BotTeamFromValue(sc.TokenText));
			gotteam = true;
		}
		else
		{
			if (sc.Compare("playerclass"))
				gotclass = true;
			info += "\\";
			info += sc.TokenText;
			sc.MustGetString();
			info += "\\";
			info += sc.TokenText;
		}
	}
	if (!gotclass)
		info += "\\playerclass\\random";
	if (!gotteam)
		info += "\\team\\255";
	def->info = info;
	def->lastteam = 255;
	return def;
}

} // namespace

FCajunMaster::~FCajunMaster()
{
	ForgetBots();
}

void FCajunMaster::ForgetBots()
{
	while (Definitions != nullptr)
	{
		botdef_t *next = Definitions->next;
		delete Definitions;
		Definitions = next;
	}
}

bool FCajunMaster::LoadBots()
{
	ForgetBots();

	const FString path = M_GetCajunPath(BotConfigName);
	if (path.IsEmpty())
	{
		DPrintf(1, "No bots.cfg, so no bots\n");
		return false;
	}

	FScanner sc;
	try
	{
		sc.OpenFile(path.GetChars());
	}
	catch (const CRecoverableError &err)
	{
		Printf("%s. So no bots\n", err.GetMessage());
		return false;
	}

	int count = 0;
	while (sc.GetString())
	{
		if (!sc.Compare("{"))
			sc.ScriptError("Unexpected token '%s'\n", sc.TokenText);
		std::unique_ptr<botdef_t> def = ReadBotBlock(sc);
		def->next = Definitions;
		Definitions = def.release();
		count++;
	}
	Printf("%d bots read from %s\n", count, BotConfigName);
	return true;
}
