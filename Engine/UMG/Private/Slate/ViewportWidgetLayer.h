#pragma once

#include "Engine/GameViewportClient.h"
#include "Slate/SlateLayout.h"

class FCanvas;
class UButton;
class UUserWidget;

// The user widgets shown over one viewport: their z-order, ticks, layout and paint, and where each
// pointer goes. Hit testing uses the last layout, as a player sees it.
class FViewportWidgetLayer : public IViewportWidgetLayer
{
public:
	// The layer of the viewport, made on first use.
	static FViewportWidgetLayer& Get(UGameViewportClient& ViewportClient);
	static FViewportWidgetLayer* Find(const UGameViewportClient& ViewportClient);

	void Add(UUserWidget& Widget, int32 ZOrder);
	void Remove(const UUserWidget& Widget);
	bool Contains(const UUserWidget& Widget) const;
	// Bottom first.
	TArray<UUserWidget*> GetWidgets() const;

	void TickAndLayout(float DeltaSeconds, FIntPoint ViewportSize) override;
	bool RoutePointer(const FViewportPointerEvent& Event) override;
	void CancelPointers() override;

	// Records every widget's paint, bottom first.
	void Paint(FCanvas& Canvas) const;
	float GetDPIScale() const { return DPIScale; }

private:
	struct FEntry
	{
		TWeakObjectPtr<UUserWidget> Widget;
		int32 ZOrder = 0;
		uint64 Order = 0;
	};
	// A button held down by a pointer.
	struct FCapture
	{
		int32 PointerIndex = 0;
		TWeakObjectPtr<UButton> Button;
		bool bOver = false;
	};

	UButton* FindButtonAt(const FVector2D& Position) const;
	bool IsOverButton(const UButton& Button, const FVector2D& Position) const;
	void UpdateHover();
	void SetCaptureOver(FCapture& Capture, bool bOver);
	int32 FindCapture(int32 PointerIndex) const;
	void ReleaseCapture(int32 CaptureIndex);

	TArray<FEntry> Entries;
	uint64 NextOrder = 0;
	TArray<FSlateHitTestEntry> HitTestGrid;
	TArray<FCapture> Captures;
	TWeakObjectPtr<UButton> HoveredButton;
	FVector2D MousePosition = FVector2D(-1.0e6, -1.0e6);
	float DPIScale = 1.f;
	FIntPoint ViewportSize = FIntPoint(0, 0);
};
