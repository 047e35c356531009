#pragma once

#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

class UMaterialInterface;

// A scene component that draws something. Collision settings are stored only (there is no
// collision in this engine); shadow casting and custom depth feed the renderer.
class UPrimitiveComponent : public USceneComponent
{
	DECLARE_CLASS(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();

	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }
	void SetCollisionProfileName(FName InCollisionProfileName) { CollisionProfileName = InCollisionProfileName; }
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	void SetGenerateOverlapEvents(bool bInGenerateOverlapEvents) { bGenerateOverlapEvents = bInGenerateOverlapEvents; }
	bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }

	void SetCastShadow(bool NewCastShadow);
	void SetRenderCustomDepth(bool bValue);
	void SetCustomDepthStencilValue(int32 Value);
	void SetRenderInMainPass(bool bValue);

	// Materials by slot; a primitive without slots has none.
	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 /*ElementIndex*/) const { return nullptr; }
	virtual void SetMaterial(int32 /*ElementIndex*/, UMaterialInterface* /*Material*/) {}

	// What the renderer asks each frame: registered, alive, visible (own flag, not hidden in
	// game) and its owner not hidden in game.
	bool ShouldRender() const;

	bool CastShadow = true;
	bool bRenderCustomDepth = false;
	int32 CustomDepthStencilValue = 0;
	bool bRenderInMainPass = true;

private:
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	FName CollisionProfileName;
	bool bGenerateOverlapEvents = true;
};
