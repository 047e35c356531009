#include "Misc/EngineReport.h"

#include <cstdio>
#include <string>

namespace
{
FEngineReportHook& Hook()
{
	static FEngineReportHook Current;
	return Current;
}

int32& Count()
{
	static int32 Reports = 0;
	return Reports;
}
} // namespace

void EngineReport(const FString& Message)
{
	FString Line = Message;
	for (TCHAR& Character : Line)
	{
		if (Character == u'\n' || Character == u'\r')
		{
			Character = u' ';
		}
	}
	++Count();
	if (Hook())
	{
		// Copied, so a hook that replaces itself does not pull the rug from under this call.
		const FEngineReportHook Current = Hook();
		Current(Line);
		return;
	}
	// One write per line, so lines of different reports never interleave.
	const std::string Text = "Engine: " + Line.ToUTF8() + "\n";
	std::fwrite(Text.data(), 1, Text.size(), stderr);
	std::fflush(stderr);
}

FEngineReportHook SetEngineReportHook(FEngineReportHook NewHook)
{
	FEngineReportHook Old = std::move(Hook());
	Hook() = std::move(NewHook);
	return Old;
}

int32 GetEngineReportCount()
{
	return Count();
}

FScopedEngineReportCapture::FScopedEngineReportCapture()
{
	Previous = SetEngineReportHook([this](const FString& Message) { Reports.Add(Message); });
}

FScopedEngineReportCapture::~FScopedEngineReportCapture()
{
	SetEngineReportHook(std::move(Previous));
}

bool FScopedEngineReportCapture::Contains(const FString& Text) const
{
	for (const FString& Report : Reports)
	{
		if (Report.Contains(Text))
		{
			return true;
		}
	}
	return false;
}
