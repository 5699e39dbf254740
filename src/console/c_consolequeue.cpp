// Text that arrives for the notify lines while the console draws its rows
// waits in this queue, in order of arrival.

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_notifybuffer.h"
#include "core/fstring.h"

namespace
{

struct FQueuedConsoleText
{
	FQueuedConsoleText *Next;
	bool bNotify;
	int PrintLevel;
	FString Text;
};

FQueuedConsoleText *EnqueuedText;
FQueuedConsoleText **EnqueuedTextTail = &EnqueuedText;

} // namespace

void EnqueueConsoleText(bool notify, int printlevel, const char *text)
{
	auto *queued = new FQueuedConsoleText{nullptr, notify, printlevel, text};
	*EnqueuedTextTail = queued;
	EnqueuedTextTail = &queued->Next;
}

void DequeueConsoleText()
{
	// Taken off first: handing a record on may queue new text, which then
	// waits behind the records of this pass.
	FQueuedConsoleText *queued = EnqueuedText;
	EnqueuedText = nullptr;
	EnqueuedTextTail = &EnqueuedText;

	while (queued != nullptr)
	{
		FQueuedConsoleText *next = queued->Next;
		if (queued->bNotify)
			NotifyStrings.AddString(queued->PrintLevel, queued->Text);
		else if (conbuffer != nullptr)
			conbuffer->AddText(queued->PrintLevel, queued->Text.GetChars(), Logfile);
		delete queued;
		queued = next;
	}
}
