// A model's physics teardown on real worlds: every object goes exactly once,
// constraints and bodies from the last backwards, and a block without a world
// keeps its other objects. Run under the address sanitizer, it also shows that
// nothing leaks and nothing is touched after it is gone.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "d3d9/d3d9_model.h"
#include "d3d9/display.h"

namespace L = d3d9layer;

namespace {

// The order in which the objects were deleted.
std::vector<std::string> g_deleted;

struct TracedMotionState : btDefaultMotionState {
  explicit TracedMotionState(std::string n) : name(std::move(n)) {}
  ~TracedMotionState() override { g_deleted.push_back(name); }
  std::string name;
};

struct TracedBody : btRigidBody {
  TracedBody(std::string n, btScalar mass, btMotionState* state, btCollisionShape* shape)
      : btRigidBody(mass, state, shape, btVector3(1, 1, 1)), name(std::move(n)) {}
  ~TracedBody() override { g_deleted.push_back(name); }
  std::string name;
};

struct TracedConstraint : btPoint2PointConstraint {
  TracedConstraint(std::string n, btRigidBody& a, btRigidBody& b)
      : btPoint2PointConstraint(a, b, btVector3(0, 1, 0), btVector3(0, -1, 0)), name(std::move(n)) {}
  ~TracedConstraint() override { g_deleted.push_back(name); }
  std::string name;
};

struct TracedShape : btSphereShape {
  explicit TracedShape(std::string n) : btSphereShape(0.5f), name(std::move(n)) {}
  ~TracedShape() override { g_deleted.push_back(name); }
  std::string name;
};

struct TracedWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  ~TracedWorld() override { g_deleted.push_back("world"); }
};

// The six support objects of a block and a world holding two bodies on two
// shapes, joined by two constraints.
struct World {
  explicit World(bool withWorld) {
    block.configuration = new btDefaultCollisionConfiguration();
    block.dispatcher = new btCollisionDispatcher(block.configuration);
    block.broadphase = new btDbvtBroadphase();
    block.solver = new btSequentialImpulseConstraintSolver();
    block.pairCallback = new btGhostPairCallback();
    block.broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(block.pairCallback);
    if (!withWorld) return;
    auto* world = new TracedWorld(block.dispatcher, block.broadphase, block.solver, block.configuration);
    block.world = world;
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      shapes[i] = new TracedShape("shape" + n);
      bodies[i] = new TracedBody("body" + n, 1.0f, new TracedMotionState("state" + n), shapes[i]);
      world->addRigidBody(bodies[i]);
    }
    for (int i = 0; i < 2; ++i) {
      constraints[i] = new TracedConstraint("constraint" + std::to_string(i), *bodies[0], *bodies[1]);
      world->addConstraint(constraints[i]);
    }
    world->stepSimulation(1.0f / 60.0f);
  }
  L::ModelPhysicsBlock block{};
  TracedShape* shapes[2] = {};
  TracedBody* bodies[2] = {};
  TracedConstraint* constraints[2] = {};
};

class ModelPhysics : public ::testing::Test {
 protected:
  void SetUp() override { g_deleted.clear(); }
};

TEST_F(ModelPhysics, AWorldGoesDownFromItsLastConstraintAndBody) {
  World w(true);
  ASSERT_EQ(L::ReleasePhysicsWorld(&w.block), 0);
  const std::vector<std::string> order = {"constraint1", "constraint0", "state1", "body1", "state0", "body0", "world"};
  EXPECT_EQ(g_deleted, order);
  EXPECT_EQ(w.block.configuration, nullptr);
  EXPECT_EQ(w.block.dispatcher, nullptr);
  EXPECT_EQ(w.block.broadphase, nullptr);
  EXPECT_EQ(w.block.solver, nullptr);
  EXPECT_EQ(w.block.world, nullptr);
  EXPECT_EQ(w.block.pairCallback, nullptr);
  // The shapes are the rigid-body records'.
  delete w.shapes[0];
  delete w.shapes[1];
}

TEST_F(ModelPhysics, AModelReleasesItsRecordsThenItsWorld) {
  World w(true);
  L::ModelBaseRecord base{};
  base.rigidBodyCount = 2;
  base.jointCount = 2;
  L::ModelRigidBody bodies[2] = {{w.shapes[0], w.bodies[0], 5}, {w.shapes[1], w.bodies[1], 6}};
  L::ModelJoint joints[2] = {{w.constraints[0]}, {w.constraints[1]}};
  L::ModelRecord model{};
  model.base = &base;
  model.rigidBodies = bodies;
  model.joints = joints;
  model.physics = w.block;
  ASSERT_EQ(L::ReleaseModelPhysics(&model), 0);
  const std::vector<std::string> order = {"shape0",  "shape1", "constraint1", "constraint0", "state1",
                                          "body1",   "state0", "body0",       "world"};
  EXPECT_EQ(g_deleted, order);
  for (const L::ModelRigidBody& b : bodies) {
    EXPECT_EQ(b.shape, nullptr);
    EXPECT_EQ(b.body, nullptr);
    EXPECT_EQ(b.group, 0);
  }
  for (const L::ModelJoint& j : joints) EXPECT_EQ(j.constraint, nullptr);
  EXPECT_EQ(model.physics.world, nullptr);
  EXPECT_EQ(model.physics.configuration, nullptr);
}

TEST_F(ModelPhysics, ABlockWithoutAWorldKeepsItsOtherObjects) {
  World w(false);
  const L::ModelPhysicsBlock before = w.block;
  auto* shape = new TracedShape("shape");
  L::ModelBaseRecord base{};
  base.rigidBodyCount = 1;
  base.jointCount = 1;
  L::ModelRigidBody body{shape, nullptr, 3};
  L::ModelJoint joint{reinterpret_cast<btTypedConstraint*>(&base)};  // never followed
  L::ModelRecord model{};
  model.base = &base;
  model.rigidBodies = &body;
  model.joints = &joint;
  model.physics = w.block;
  EXPECT_EQ(L::ReleasePhysicsWorld(&w.block), -1);
  EXPECT_EQ(L::ReleaseModelPhysics(&model), 0);
  EXPECT_EQ(g_deleted, std::vector<std::string>{"shape"});
  EXPECT_EQ(body.shape, nullptr);
  EXPECT_EQ(joint.constraint, nullptr);
  EXPECT_EQ(std::memcmp(&model.physics, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&w.block, &before, sizeof before), 0);
  delete before.pairCallback;
  delete before.solver;
  delete before.broadphase;
  delete before.dispatcher;
  delete before.configuration;
}

// Through the handle kinds: only a model whose base has rigid bodies reaches the teardown.
TEST_F(ModelPhysics, DeletingAModelTearsItsWorldDownOnlyWhenItsBaseHasRigidBodies) {
  hardwareMode = 1;
  ASSERT_EQ(L::InitModelHandles(), 0);
  for (int rigidBodies : {2, 0}) {
    g_deleted.clear();
    World w(true);
    const Handle b = CreateHandle(KindModelBase, -1);
    auto* base = reinterpret_cast<L::ModelBaseRecord*>(GetHandleRecord(b));
    base->refCount = 1;  // its own handle already deleted
    base->rigidBodyCount = rigidBodies;
    const Handle m = CreateHandle(KindModel, -1);
    auto* model = reinterpret_cast<L::ModelRecord*>(GetHandleRecord(m));
    model->base = base;
    model->baseHandle = b;
    base->firstModel = base->lastModel = model;
    base->modelCount = 1;
    model->physics = w.block;
    if (rigidBodies) {
      model->rigidBodies =
          static_cast<L::ModelRigidBody*>(TrackedCalloc(2 * sizeof(L::ModelRigidBody), __FILE__, __LINE__));
      model->rigidBodies[0].shape = w.shapes[0];
      model->rigidBodies[1].shape = w.shapes[1];
    }
    const L::ModelPhysicsBlock block = w.block;
    ASSERT_EQ(DeleteHandle(m), 0);
    EXPECT_EQ(GetHandleRecord(b), nullptr) << "the model held the last reference";
    if (rigidBodies) {
      EXPECT_EQ(g_deleted.size(), 9u);
      EXPECT_EQ(g_deleted.back(), "world");
    } else {
      EXPECT_TRUE(g_deleted.empty());
      // Left as it was: the test takes it down.
      L::ModelPhysicsBlock left = block;
      EXPECT_EQ(L::ReleasePhysicsWorld(&left), 0);
      delete w.shapes[0];
      delete w.shapes[1];
    }
  }
  EXPECT_EQ(L::TermModelHandles(), 0);
  hardwareMode = 0;
}

}  // namespace
