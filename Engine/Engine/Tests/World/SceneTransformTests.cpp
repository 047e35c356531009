/*
 * Checks how scene components combine their relative transforms with those of their parents, and
 * how visibility and primitive settings behave. The transform tests spawn an actor through the
 * world fixture, hang extra components below its root with a small helper, change one link of the
 * chain and then read world values back from the components further down. Results that pass
 * through rotation are mostly compared with a tolerance, while values that should be stored or
 * copied unchanged are compared exactly. The later tests cover actors without a root, spawn scale,
 * the render test and plain setters.
 */
#include "WorldTestTypes.h"

#include "Components/PrimitiveComponent.h"
#include "Components/StaticMeshComponent.h"
#include "UObject/PropertyJson.h"

// Its root is made at half scale.
class AWorldHalfScaleActor : public AActor
{
	DECLARE_CLASS(AWorldHalfScaleActor, AActor)

public:
	AWorldHalfScaleActor()
	{
		USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
		// The single-argument vector puts 0.5 on all three axes, so the root's own scale is there
		// before any spawn transform arrives.
		Root->SetRelativeScale3D(FVector(0.5));
		SetRootComponent(Root);
	}
};

IMPLEMENT_CLASS(AWorldHalfScaleActor)
{
}

namespace
{
void ExpectNear(const FVector& Actual, const FVector& Expected, const char* What)
{
	// The tolerance absorbs rounding from the rotation maths but is far below the distances used
	// here, so a wrong order of operations still fails.
	EXPECT_TRUE(Actual.Equals(Expected, 1e-9)) << What << ": " << Actual << " expected " << Expected;
}

// Attaches and places the component before registering it, so registration already sees its final
// parent and offset. A null parent leaves it unattached, and its relative location is then its
// world location.
USceneComponent* MakeChild(AActor* Actor, USceneComponent* Parent, const FVector& RelativeLocation)
{
	USceneComponent* Child = NewObject<USceneComponent>(Actor, NAME_None, RF_Transient);
	Child->SetupAttachment(Parent);
	Child->SetRelativeLocation(RelativeLocation);
	Child->RegisterComponent();
	return Child;
}
} // namespace

TEST_F(FWorldTest, ChildrenComposeScaleThenRotationThenTranslation)
{
	constexpr double T = 100.0;
	const FVector Location(300.0, -200.0, 50.0);
	AWorldTestActor* Board = Spawn(TEXT("Board"), Location);
	Board->SetActorRotation(FRotator(0.0, 90.0, 0.0));
	USceneComponent* Cell = MakeChild(Board, Board->Root, FVector(T, 0.0, 0.0));
	// The offset (100, 0, 0) turns into (0, 100, 0), which puts the cell at (300, -100, 50).
	ExpectNear(Cell->GetComponentLocation(), Location + FVector(0.0, T, 0.0), "yaw 90 turns +X into +Y");
	ExpectNear(Board->Root->GetComponentTransform().TransformPosition(FVector(T, 0.0, 0.0)), Location + FVector(0.0, T, 0.0), "TileToWorld");

	// Scale applies before the rotation, and the cache follows every change up the chain.
	USceneComponent* Part = MakeChild(Board, Cell, FVector(0.0, 10.0, 0.0));
	// The part was made before this change, so the reads below also show that existing descendants
	// pick up a new actor scale.
	Board->SetActorScale3D(FVector(2.0));
	ExpectNear(Cell->GetComponentLocation(), Location + FVector(0.0, 2.0 * T, 0.0), "scaled cell");
	// The part's own (0, 10, 0) doubles to (0, 20, 0) and yaw 90 turns it to (-20, 0, 0). Added to
	// the cell's 200 along Y, that gives (280, 0, 50).
	ExpectNear(Part->GetComponentLocation(), Location + FVector(-20.0, 2.0 * T, 0.0), "scaled part");
	EXPECT_TRUE(Part->GetComponentScale().Equals(FVector(2.0)));
	// With the cell back on the root, only the part's own turned and scaled offset is left, two
	// levels below the actor.
	Cell->SetRelativeLocation(FVector::ZeroVector);
	ExpectNear(Part->GetComponentLocation(), Location + FVector(-20.0, 0.0, 0.0), "moved cell");
	Board->SetActorLocation(FVector::ZeroVector);
	ExpectNear(Part->GetComponentLocation(), FVector(-20.0, 0.0, 0.0), "moved actor");
	EXPECT_TRUE(Part->GetComponentRotation().Equals(FRotator(0.0, 90.0, 0.0), 1e-9));
}

TEST_F(FWorldTest, AbsolutePartsIgnoreTheParent)
{
	AWorldTestActor* Echo = Spawn(TEXT("Echo"), FVector(40.0, 0.0, 0.0));
	Echo->SetActorScale3D(FVector(0.85));
	Echo->SetActorRotation(FRotator(0.0, 45.0, 0.0));
	USceneComponent* Trail = MakeChild(Echo, Echo->Root, FVector(10.0, 20.0, 6.0));
	// With all three flags set, the relative values are read as world values, so the actor's 40
	// offset, 0.85 scale and 45 degree yaw drop out.
	Trail->SetAbsolute(true, true, true);
	ExpectNear(Trail->GetComponentLocation(), FVector(10.0, 20.0, 6.0), "absolute location");
	EXPECT_EQ(Trail->GetComponentScale(), FVector::OneVector) << "the actor's 0.85 does not reach it";
	EXPECT_TRUE(Trail->GetComponentQuat().Equals(FQuat::Identity));
	// There is no parent transform to undo here, so the world values land unchanged in the
	// relative ones.
	Trail->SetWorldLocationAndRotation(FVector::ZeroVector, FRotator::ZeroRotator);
	ExpectNear(Trail->GetRelativeLocation(), FVector::ZeroVector, "local space is world space");

	// One flag at a time: each replaces only its own part.
	USceneComponent* Spin = MakeChild(Echo, Echo->Root, FVector(10.0, 0.0, 0.0));
	Spin->SetUsingAbsoluteRotation(true);
	EXPECT_TRUE(Spin->GetComponentQuat().Equals(FQuat::Identity));
	// The location still runs through the parent's whole transform: 10 shrinks to 8.5, turns by 45
	// degrees and is added to the actor's 40 on X, giving about (46.01, 6.01, 0).
	ExpectNear(Spin->GetComponentLocation(), Echo->Root->GetComponentTransform().TransformPosition(FVector(10.0, 0.0, 0.0)), "location still follows");
	EXPECT_TRUE(Spin->GetComponentScale().Equals(FVector(0.85)));
	Spin->SetUsingAbsoluteScale(true);
	EXPECT_EQ(Spin->GetComponentScale(), FVector::OneVector);
}

TEST_F(FWorldTest, WorldSettersInvertTheParentTransform)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"), FVector(10.0, 20.0, 30.0));
	Actor->SetActorRotation(FRotator(10.0, 30.0, 20.0));
	// A uniform scale keeps the inverse free of shear, so a rotated target can be reached exactly
	// by one relative transform.
	Actor->SetActorScale3D(FVector(2.0));
	USceneComponent* Child = MakeChild(Actor, Actor->Root, FVector::ZeroVector);

	const FTransform Target(FRotator(-20.0, 100.0, 5.0), FVector(-5.0, 7.0, 9.0), FVector(3.0));
	// The setter has to store relative values that give the target once the parent is applied
	// again. For scale that means 3 / 2 = 1.5 on the child.
	Child->SetWorldTransform(Target);
	EXPECT_TRUE(Child->GetComponentTransform().Equals(Target, 1e-9)) << Child->GetComponentTransform();
	Child->SetWorldLocation(FVector(1.0, 2.0, 3.0));
	ExpectNear(Child->GetComponentLocation(), FVector(1.0, 2.0, 3.0), "world location");
	Child->SetWorldRotation(FRotator(0.0, -90.0, 0.0));
	EXPECT_TRUE(Child->GetComponentRotation().Equals(FRotator(0.0, -90.0, 0.0), 1e-9));

	// Quaternions set relative are kept exactly, and read back through the rotator too.
	const FQuat Q = FQuat(FVector(0.0, 0.0, 1.0), 0.3) * FQuat(FVector(0.0, 1.0, 0.0), 0.2);
	Child->SetRelativeLocationAndRotation(FVector(1.0, 0.0, 0.0), Q);
	// Exact equality holds only if the quaternion itself is stored. A trip through rotator angles
	// would round it, which is why the next check allows a tolerance.
	EXPECT_EQ(Child->GetRelativeRotationQuat(), Q);
	EXPECT_TRUE(Child->GetRelativeRotation().Quaternion().Equals(Q, 1e-9));
	EXPECT_EQ(Child->GetRelativeLocation(), FVector(1.0, 0.0, 0.0));

	// Attachment rules.
	USceneComponent* Other = MakeChild(Actor, nullptr, FVector(50.0, 0.0, 0.0));
	const FTransform Before = Child->GetComponentTransform();
	// Keeping the world transform means the relative one must be worked out afresh against the new
	// parent, and again on detaching, when there is no parent left.
	ASSERT_TRUE(Child->AttachToComponent(Other, FAttachmentTransformRules::KeepWorldTransform));
	EXPECT_TRUE(Child->GetComponentTransform().Equals(Before, 1e-9));
	Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	EXPECT_TRUE(Child->GetComponentTransform().Equals(Before, 1e-9));
	// Snapping drops the child's own offset, rotation and scale, so its world scale goes from 3 to
	// the target's 1.
	ASSERT_TRUE(Child->AttachToComponent(Other, FAttachmentTransformRules::SnapToTargetIncludingScale));
	EXPECT_TRUE(Child->GetComponentTransform().Equals(Other->GetComponentTransform(), 1e-9));
	// The child hangs below this component now, so the reverse attachment would close a loop.
	// Attaching a component to itself is the shortest such loop.
	EXPECT_FALSE(Other->AttachToComponent(Child, FAttachmentTransformRules::KeepRelativeTransform)) << "no cycles";
	EXPECT_FALSE(Child->AttachToComponent(Child, FAttachmentTransformRules::KeepRelativeTransform));
}

TEST_F(FWorldTest, ActorTransformWithoutARootIsIdentity)
{
	// This actor class makes no root component, so the location and yaw passed to the spawn have
	// nowhere to be kept and the getters fall back to identity.
	AWorldQuietActor* Bare = World->SpawnActor<AWorldQuietActor>(AWorldQuietActor::StaticClass(), FVector(1.0, 2.0, 3.0), FRotator(0.0, 90.0, 0.0));
	ASSERT_NE(Bare, nullptr);
	EXPECT_EQ(Bare->GetActorLocation(), FVector::ZeroVector);
	EXPECT_EQ(Bare->GetActorRotation(), FRotator::ZeroRotator);
	EXPECT_EQ(Bare->GetActorScale3D(), FVector::OneVector);
	EXPECT_FALSE(Bare->SetActorLocation(FVector(1.0, 0.0, 0.0)));

	// The spawn scale multiplies the root's own.
	const FTransform SpawnAt(FRotator(0.0, 0.0, 0.0), FVector(4.0, 0.0, 0.0), FVector(4.0));
	AWorldHalfScaleActor* Spawned = World->SpawnActor<AWorldHalfScaleActor>(AWorldHalfScaleActor::StaticClass(), SpawnAt);
	ASSERT_NE(Spawned, nullptr);
	// The root's 0.5 times the spawn's 4 gives 2. These values are exact in binary, so no
	// tolerance is needed.
	EXPECT_EQ(Spawned->GetActorScale3D(), FVector(2.0));
	EXPECT_EQ(Spawned->GetActorLocation(), FVector(4.0, 0.0, 0.0));
}

TEST_F(FWorldTest, VisibilityPropagatesOnlyWhenAsked)
{
	AWorldTestActor* Figure = Spawn(TEXT("Figure"));
	World->BeginPlay();
	UStaticMeshComponent* Body = NewObject<UStaticMeshComponent>(Figure, NAME_None, RF_Transient);
	Body->SetupAttachment(Figure->Root);
	Body->RegisterComponent();
	UStaticMeshComponent* Arrow = NewObject<UStaticMeshComponent>(Figure, NAME_None, RF_Transient);
	Arrow->SetupAttachment(Body);
	Arrow->RegisterComponent();
	EXPECT_TRUE(Body->ShouldRender());

	Body->SetVisibility(false);
	EXPECT_FALSE(Body->IsVisible());
	EXPECT_TRUE(Arrow->IsVisible()) << "a hidden parent does not hide its child";
	// The body is already invisible, so this call changes only the child. A setter that returned
	// early on an unchanged flag would fail here.
	Body->SetVisibility(false, true);
	EXPECT_FALSE(Arrow->IsVisible());
	Body->ToggleVisibility(true);
	EXPECT_TRUE(Body->IsVisible());
	EXPECT_TRUE(Arrow->IsVisible());

	// The renderer's test folds in hidden-in-game, the owner's flag, registration and liveness.
	const uint32 Serial = Body->GetRenderStateSerial();
	Figure->SetActorHiddenInGame(true);
	EXPECT_TRUE(Figure->IsHidden());
	// Hiding the actor leaves the component's own visible flag alone; only the combined render
	// test changes.
	EXPECT_TRUE(Body->IsVisible());
	EXPECT_FALSE(Body->ShouldRender());
	EXPECT_NE(Body->GetRenderStateSerial(), Serial);
	// Each cause is undone before the next is tried, so a false result points to one condition at
	// a time.
	Figure->SetActorHiddenInGame(false);
	Body->SetHiddenInGame(true);
	EXPECT_FALSE(Body->ShouldRender());
	Body->SetHiddenInGame(false);
	Body->UnregisterComponent();
	EXPECT_FALSE(Body->ShouldRender());
	Arrow->DestroyComponent();
	EXPECT_FALSE(Arrow->ShouldRender());
}

TEST_F(FWorldTest, PrimitiveSettingsAreStored)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"));
	// The component is neither attached nor registered, so these settings must be held without any
	// render state behind them.
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Actor);
	// The defaults are checked first, so the collision and shadow setters below are known to make
	// a real change.
	EXPECT_EQ(Part->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
	EXPECT_TRUE(Part->CastShadow);
	Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Part->SetCastShadow(false);
	Part->SetRenderCustomDepth(true);
	Part->SetCustomDepthStencilValue(2);
	Part->SetMobility(EComponentMobility::Movable);
	EXPECT_FALSE(Part->IsCollisionEnabled());
	EXPECT_FALSE(Part->CastShadow);
	EXPECT_TRUE(Part->bRenderCustomDepth);
	EXPECT_EQ(Part->CustomDepthStencilValue, 2);
	EXPECT_TRUE(Part->IsMovable());
	EXPECT_FALSE(Part->SetStaticMesh(nullptr)) << "null is allowed (and no change here)";
	EXPECT_EQ(Part->GetStaticMesh(), nullptr);
}
