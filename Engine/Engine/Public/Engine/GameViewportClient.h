#pragma once

#include "Math/IntPoint.h"
#include "Math/Vector2D.h"
#include "UObject/Object.h"

#include <memory>

class FViewport;
class UWorld;

// A pointer the platform saw: the left mouse button or a finger, in viewport pixels.
enum class EViewportPointerAction : uint8
{
	Down,
	Move,
	Up
};

struct FViewportPointerEvent
{
	// MousePointer for the mouse, else the finger's touch slot.
	static constexpr int32 MousePointer = -1;

	int32 PointerIndex = MousePointer;
	EViewportPointerAction Action = EViewportPointerAction::Move;
	FVector2D Position = FVector2D(0.0, 0.0);

	bool IsMouse() const { return PointerIndex == MousePointer; }
};

// Who sees pointers and keys: the widgets first and the game what they leave (GameAndUI), only
// the game (GameOnly), or only the widgets (UIOnly).
enum class EViewportInputMode : uint8
{
	GameAndUI,
	GameOnly,
	UIOnly
};

// The widgets shown over a viewport. The widget module provides it; the engine ticks and lays it
// out after the world tick, and the platform routes every pointer through it first.
class IViewportWidgetLayer
{
public:
	virtual ~IViewportWidgetLayer() = default;

	// Widget ticks, then layout, for a viewport of ViewportSize pixels.
	virtual void TickAndLayout(float DeltaSeconds, FIntPoint ViewportSize) = 0;
	// True when a widget took the pointer: the game must not see it.
	virtual bool RoutePointer(const FViewportPointerEvent& Event) = 0;
	// Lets go of every pointer held, without clicks (focus lost).
	virtual void CancelPointers() = 0;
};

// The game's view of its viewport.
class UGameViewportClient : public UObject
{
	DECLARE_CLASS(UGameViewportClient, UObject)

public:
	// The viewport's size in pixels; (0, 0) without one.
	void GetViewportSize(FVector2D& OutViewportSize) const;

	// Routes a pointer by the input mode: true when the game must not see it.
	bool RoutePointer(const FViewportPointerEvent& Event);
	// Keys reach the game unless the widgets alone take input.
	bool DoKeysReachGame() const { return InputMode != EViewportInputMode::UIOnly; }

	FViewport* Viewport = nullptr;
	// Null until a widget is first shown.
	std::unique_ptr<IViewportWidgetLayer> WidgetLayer;
	EViewportInputMode InputMode = EViewportInputMode::GameAndUI;
	// Whether the system cursor shows over the window; the player controller sets it.
	bool bShowCursor = true;
	// Keep the cursor inside the window.
	bool bLockMouseToViewport = false;
	// Hide the cursor while a button is held down.
	bool bHideCursorDuringCapture = false;
};
