#pragma once
// A capture of what Printf prints, for tests that check the engine's
// messages.

#include <gtest/gtest.h>

#include <string>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"

// Collects what Printf prints, colour escapes included, while it lives.
// Each finished line ends with a line feed; the console's own default
// colour in front of every line is left out.
class FPrintCapture
{
public:
	FPrintCapture() : Saved(conbuffer)
	{
		conbuffer = &Buffer;
		testing::internal::CaptureStdout();
	}
	~FPrintCapture()
	{
		Stop();
	}

	std::string Text()
	{
		Stop();
		std::string out;
		for (unsigned i = 0; i < Buffer.GetTextLineCount(); i++)
		{
			std::string line = Buffer.GetTextLine(i).GetChars();
			if (line.compare(0, 2, "\034B") == 0)
				line.erase(0, 2);
			out += line + "\n";
		}
		return out;
	}

private:
	void Stop()
	{
		if (Active)
		{
			testing::internal::GetCapturedStdout();
			conbuffer = Saved;
			Active = false;
		}
	}

	FConsoleBuffer Buffer;
	FConsoleBuffer *Saved;
	bool Active = true;
};
