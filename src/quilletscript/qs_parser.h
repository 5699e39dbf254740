#pragma once
// The statement reader and expression evaluator: one statement at a time is
// split into tokens in the parser's own buffer, and token ranges are
// evaluated by splitting them at the operator of lowest precedence.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "quilletscript/qs_error.h"
#include "quilletscript/qs_scriptobj.h"

enum
{
	TOK_NAME = 0,
	TOK_NUMBER = 1,
	TOK_OPERATOR = 2,
	TOK_STRING = 3,
	TOK_FUNCTION = 5,
};

enum
{
	BRACE_OPEN = 0,
	BRACE_CLOSE = 1,
};

class FParser
{
public:
	static constexpr int MAXTOKENS = 256;
	static constexpr int MAXARGS = 128;

	// Runs the script's own text, with its sections.
	explicit FParser(DQsScript *script);
	// Runs another text in the script's scope (an include), whose sections
	// are in chains. text is NUL-ended, length bytes long.
	FParser(DQsScript *script, const char *text, ptrdiff_t length, FQsSectionChains &chains, FQsSectionIndex &index);
	FParser(const FParser &) = delete;
	FParser &operator=(const FParser &) = delete;

	const char *GetTokens(const char *start);
	void NextToken();
	void EvaluateExpression(svalue_t &result, int start, int stop);
	void SimpleEvaluate(svalue_t &result, int n);
	void EvaluateFunction(svalue_t &result, int start, int stop);
	int FindOperator(int start, int stop, const char *value);
	int FindOperatorBackwards(int start, int stop, const char *value);
	void PointlessBrackets(int *start, int *stop);
	// The statement's tokens and section, printed when script_debug is on.
	void PrintTokens();
	[[noreturn]] void ErrorMessage(const char *text);

	// The positions of a section in the text being run; a position outside
	// it (a damaged save) is the script error "section not found!\n".
	const char *SectionStart(const DQsSection *section) const;
	const char *SectionEnd(const DQsSection *section) const;
	const char *SectionLoop(const DQsSection *section) const;
	// A label's position in the text being run; an offset outside it is the
	// script error "goto argument not a label\n".
	const char *LabelPosition(const svalue_t &label) const;

	// Runs a line special with the call's arguments.
	void RunLineSpecial(const FLineSpecial *special);

	// The statement loop: statements from rover while the cursor stays in
	// the text [data, end) and short of its NUL.
	void Run(const char *rover, const char *data, const char *end);
	void RunStatement();
	bool spec_if();
	bool spec_elseif(bool lastif);
	void spec_else(bool lastif);
	void spec_while();
	void spec_for();
	void spec_brace();
	bool spec_variable();
	void spec_script();
	void CreateVariable(int newvar_type, DQsScript *newvar_script, int start, int stop);
	void ParseVarLine(int newvar_type, DQsScript *newvar_script, int start);

	// The built-ins.
	// Control, output and arithmetic.
	void SF_Break(); void SF_Continue(); void SF_Return(); void SF_Goto(); void SF_Include(); void SF_Print();
	void SF_Rnd(); void SF_Input(); void SF_Beep(); void SF_Clock(); void SF_Wait(); void SF_TagWait();
	void SF_ScriptWait(); void SF_StartScript(); void SF_ScriptRunning(); void SF_StartSkill();
	void SF_ExitLevel(); void SF_Tip(); void SF_TimedTip(); void SF_Message(); void SF_Gameskill();
	void SF_Gamemode(); void SF_PlayerMsg(); void SF_PlayerTip(); void SF_PointToAngle(); void SF_PointToDist();
	void SF_ChangeHubLevel(); void SF_RunCommand(); void SF_Max(); void SF_Min(); void SF_Abs(); void SF_Sin();
	void SF_ASin(); void SF_Cos(); void SF_ACos(); void SF_Tan(); void SF_ATan(); void SF_Exp(); void SF_Log();
	void SF_Sqrt(); void SF_Floor(); void SF_Pow(); void SF_ScriptWaitPre(); void SF_ExitSecret();
	void SF_MobjValue(); void SF_StringValue(); void SF_IntValue(); void SF_FixedValue(); void SF_LevelNum();
	void SF_SetCorona();
	// Names kept for old scripts; they do nothing.
	void SF_SkinColor(); void SF_SectorColormap(); void SF_NewHUPic(); void SF_DeleteHUPic();
	void SF_ModifyHUPic(); void SF_SetHUPicDisplay(); void SF_PlayDemo(); void SF_CheckCVar();
	// Objects and players.
	void SF_PlayerInGame(); void SF_PlayerName(); void SF_PlayerAddFrag(); void SF_PlayerObj();
	void SF_IsPlayerObj(); void SF_PlayerKeys(); void SF_PlayerAmmo(); void SF_MaxPlayerAmmo();
	void SF_PlayerWeapon(); void SF_PlayerSelectedWeapon(); void SF_Spawn(); void SF_SpawnExplosion();
	void SF_RadiusAttack(); void SF_KillObj(); void SF_RemoveObj(); void SF_ObjX(); void SF_ObjY();
	void SF_ObjZ(); void SF_TestLocation(); void SF_Teleport(); void SF_SilentTeleport(); void SF_DamageObj();
	void SF_HealObj(); void SF_Player(); void SF_ObjSector(); void SF_ObjFlag(); void SF_PushThing();
	void SF_ObjAngle(); void SF_ObjHealth(); void SF_ObjDead(); void SF_ReactionTime(); void SF_MobjTarget();
	void SF_MobjMomx(); void SF_MobjMomy(); void SF_MobjMomz(); void SF_SpawnMissile(); void SF_MapThings();
	void SF_ObjType(); void SF_MapThingNumExist(); void SF_ObjState(); void SF_Resurrect();
	void SF_LineAttack(); void SF_SetObjPosition(); void SF_ObjAwaken(); void SF_SpawnShot2();
	void SF_MobjRadius(); void SF_MobjHeight(); void SF_ThingCount(); void SF_KillInSector();
	void SF_GiveInventory(); void SF_TakeInventory(); void SF_CheckInventory(); void SF_SetWeapon();
	// Sectors, lines, cameras, sounds and music.
	void SF_FloorHeight(); void SF_FloorTexture(); void SF_MoveFloor(); void SF_CeilingHeight();
	void SF_MoveCeiling(); void SF_CeilingTexture(); void SF_LightLevel(); void SF_FadeLight();
	void SF_SetCamera(); void SF_ClearCamera(); void SF_MoveCamera(); void SF_StartSound();
	void SF_StartSectorSound(); void SF_AmbientSound(); void SF_ChangeMusic(); void SF_OpenDoor();
	void SF_CloseDoor(); void SF_SetLineTexture(); void SF_LineTrigger(); void SF_LineFlag();
	void SF_SetLineBlocking(); void SF_SetLineTrigger(); void SF_SetLineMonsterBlocking(); void SF_SetColor();

	// The operator table, lowest precedence first.
	using OperatorHandler = void (FParser::*)(svalue_t &, int, int, int);
	struct FOperator
	{
		const char *string;
		OperatorHandler handler;
		int direction;
	};
	enum
	{
		forward,
		backward,
	};
	static const FOperator operators[];
	static const int num_operators;

	const char *StatementStart = nullptr;
	const char *Cursor = nullptr;
	char *TokenText[MAXTOKENS];
	int TokenKind[MAXTOKENS];
	int TokenCount = 0;
	DQsScript *Script;
	DQsSection *CurrentSection = nullptr;
	DQsSection *LastSection = nullptr;
	int BraceKind = BRACE_OPEN;
	int ArgCount = 0;
	svalue_t *ArgValues = nullptr;
	svalue_t ReturnValue;
	FString CalledName;

	// The text being run and its sections.
	const char *Text;
	ptrdiff_t TextLength;
	FQsSectionChains *Sections;
	FQsSectionIndex *SectionIndex;

private:
	void StartToken();
	void AppendChar(char c);
	bool InText(const char *position) const { return position >= Text && position <= Text + TextLength; }
	const char *CheckedPosition(int32_t offset, const char *error) const;
	int CollectArguments(svalue_t *argv, int start, int stop);
	DQsVariable *NamedVariable(int token);
	void CallFunction(svalue_t &result, DQsVariable *func, svalue_t *argv, int argc);

	void OPequals(svalue_t &, int, int, int);
	void OPor(svalue_t &, int, int, int);
	void OPand(svalue_t &, int, int, int);
	void OPor_bin(svalue_t &, int, int, int);
	void OPand_bin(svalue_t &, int, int, int);
	void OPcmp(svalue_t &, int, int, int);
	void OPnotcmp(svalue_t &, int, int, int);
	void OPlessthan(svalue_t &, int, int, int);
	void OPgreaterthan(svalue_t &, int, int, int);
	void OPlessthanorequal(svalue_t &, int, int, int);
	void OPgreaterthanorequal(svalue_t &, int, int, int);
	void OPplus(svalue_t &, int, int, int);
	void OPminus(svalue_t &, int, int, int);
	void OPmultiply(svalue_t &, int, int, int);
	void OPdivide(svalue_t &, int, int, int);
	void OPremainder(svalue_t &, int, int, int);
	void OPnot_bin(svalue_t &, int, int, int);
	void OPnot(svalue_t &, int, int, int);
	void OPincrement(svalue_t &, int, int, int);
	void OPdecrement(svalue_t &, int, int, int);
	void OPstructure(svalue_t &, int, int, int);
	void StepVariable(svalue_t &result, int start, int n, int stop, int delta, const char *error);
	bool Compare(int start, int n, int stop);
	// The statement's tokens from start to stop evaluated for their effect.
	void EvaluateRange(int start, int stop);
	bool Condition(int start, int stop);
	// The position just after the current section's closing brace.
	const char *AfterSection() const;
	// Built-in helpers.
	void CheckArgs(int count);
	DQsSection *LoopSection() const;
	FString JoinArguments(int first) const;
	void SaveCurrentScript(int wait_type, int wait_data);
	bool TriggerIsLocalView() const;
	bool PlayerIsLocalView() const;
	void Operands(svalue_t &left, svalue_t &right, int start, int n, int stop);
	// The actor of argument index when given, else the trigger.
	AActor *ObjectArgument(int index) const;
	// Reads a number of the actor of argument 0 (a member, or a component of
	// its velocity when member is null), set first from argument 1.
	void ActorNumber(double AActor::*member, int component);
	// "teleport" and "silentteleport" with their teleport flags.
	void TeleportObject(int flags);
	// The player of argument index, which must be in the game.
	int PlayerArgument(int index) const;
	// The player's actor and the ammunition of the ammunition built-ins'
	// first two arguments, the return value set to 0; false when the
	// built-in has nothing to do (the return value is then left alone for
	// a player not in the game).
	bool AmmoArguments(AActor *&mo, PClassActor *&cls);
	// The floor or ceiling forms of the sector height and texture built-ins.
	void PlaneHeight(bool ceiling);
	void PlaneTexture(bool ceiling);

	// Token texts, each NUL-ended: twice the text's length and 64 bytes, so
	// every statement of a valid text fits; every write is checked.
	std::unique_ptr<char[]> TokenBuffer;
	size_t TokenBufferSize;
	char *TokenWrite = nullptr; // the current token's NUL
};
