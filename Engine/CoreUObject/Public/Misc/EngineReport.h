#pragma once

#include "CoreMinimal.h"

// The engine's own messages about what it refused: a missing asset, a malformed file, a bad
// console variable value. Each report is one line on stderr ("Engine: <message>"); line breaks
// inside the message become spaces.
void EngineReport(const FString& Message);

// Replaces where reports go (tests). An unset hook restores stderr. Returns the previous hook.
using FEngineReportHook = TFunction<void(const FString& Message)>;
FEngineReportHook SetEngineReportHook(FEngineReportHook Hook);

// Reports made since the process started, whether printed or hooked.
int32 GetEngineReportCount();

// Collects the reports made while it lives instead of printing them; restores the previous
// hook when it goes.
class FScopedEngineReportCapture
{
public:
	FScopedEngineReportCapture();
	~FScopedEngineReportCapture();
	FScopedEngineReportCapture(const FScopedEngineReportCapture&) = delete;
	FScopedEngineReportCapture& operator=(const FScopedEngineReportCapture&) = delete;

	const TArray<FString>& GetReports() const { return Reports; }
	int32 Num() const { return Reports.Num(); }
	// True when some report contains Text (letter case ignored).
	bool Contains(const FString& Text) const;
	void Reset() { Reports.Reset(); }

private:
	TArray<FString> Reports;
	FEngineReportHook Previous;
};
