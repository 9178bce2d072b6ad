// A model's physics objects taken down when the model is deleted: the rigid
// bodies' shapes, the joints' constraint pointers, then the world with its
// constraints, bodies and support objects.
#include <btBulletDynamicsCommon.h>

#include "d3d9/d3d9_model.h"

namespace d3d9layer {

namespace {

template <typename T>
void DeleteSlot(T*& slot) {
  delete slot;
  slot = nullptr;
}

}  // namespace

int ReleaseRigidBodyRecord(ModelRigidBody* body) {
  DeleteSlot(body->shape);
  body->body = nullptr;
  body->group = 0;
  return 0;
}

int ClearJointRecord(ModelJoint* joint) {
  joint->constraint = nullptr;
  return 0;
}

int ReleasePhysicsWorld(ModelPhysicsBlock* block) {
  btDiscreteDynamicsWorld* world = block->world;
  if (!world) return -1;
  for (int i = world->getNumConstraints() - 1; i >= 0; --i) {
    btTypedConstraint* c = world->getConstraint(i);
    world->removeConstraint(c);
    delete c;
  }
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = objects.size() - 1; i >= 0; --i) {
    btCollisionObject* o = objects[i];
    if (btRigidBody* body = btRigidBody::upcast(o); body && body->getMotionState()) delete body->getMotionState();
    world->removeCollisionObject(o);
    delete o;
  }
  DeleteSlot(block->pairCallback);
  DeleteSlot(block->world);
  DeleteSlot(block->solver);
  DeleteSlot(block->broadphase);
  DeleteSlot(block->dispatcher);
  DeleteSlot(block->configuration);
  return 0;
}

int ReleaseModelPhysics(ModelRecord* model) {
  const ModelBaseRecord* base = model->base;
  if (model->rigidBodies)
    for (int i = 0; i < base->rigidBodyCount; ++i) ReleaseRigidBodyRecord(&model->rigidBodies[i]);
  if (model->joints)
    for (int i = 0; i < base->jointCount; ++i) ClearJointRecord(&model->joints[i]);
  ReleasePhysicsWorld(&model->physics);
  return 0;
}

}  // namespace d3d9layer
