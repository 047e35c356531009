/*
 * Runs a HUD's draw pass with its output recorded into an FCanvas rather than drawn. The engine
 * overload resets the canvas, finds the first player's HUD and passes both to the HUD overload,
 * which lends it a shared UCanvas for one PostRender. The last recording lives in one static
 * canvas.
 */
#include "Canvas/CanvasRenderer.h"

#include "Engine/Canvas.h"
#include "Engine/GameEngine.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ObjectPtr.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	FCanvas& LastHUDCanvas()
	{
		static FCanvas Canvas;
		return Canvas;
	}

	// One canvas object serves every HUD frame; rooted so collection keeps it.
	UCanvas* GetSharedCanvas()
	{
		static TWeakObjectPtr<UCanvas> Shared;
		if (UCanvas* Existing = Shared.Get())
		{
			return Existing;
		}
		UCanvas* Canvas = NewObject<UCanvas>(nullptr, FName(TEXT("HUDCanvas")));
		Canvas->AddToRoot();
		Shared = Canvas;
		return Canvas;
	}
}

bool RecordHUDCanvas(AHUD& HUD, FIntPoint ViewportSize, FCanvas& OutCanvas)
{
	UCanvas* Canvas = GetSharedCanvas();
	Canvas->Init(ViewportSize.X, ViewportSize.Y, &OutCanvas);
	HUD.Canvas = Canvas;
	HUD.PostRender();
	// Both links last only for the PostRender call, since OutCanvas belongs to the caller.
	HUD.Canvas = nullptr;
	Canvas->Canvas = nullptr;
	return true;
}

bool RecordHUDCanvas(UGameEngine& Engine, FIntPoint ViewportSize, FCanvas& OutCanvas)
{
	// Comes before the checks, so OutCanvas is reset even when the result is false.
	OutCanvas.Reset(ViewportSize);
	APlayerController* Controller = Engine.GetFirstPlayerController();
	AHUD* HUD = Controller ? Controller->GetHUD() : nullptr;
	if (!HUD || ViewportSize.X <= 0 || ViewportSize.Y <= 0)
	{
		return false;
	}
	return RecordHUDCanvas(*HUD, ViewportSize, OutCanvas);
}

const FCanvas& GetLastHUDCanvas()
{
	return LastHUDCanvas();
}

// Shared with the GL half.
FCanvas& GetMutableLastHUDCanvas()
{
	return LastHUDCanvas();
}
