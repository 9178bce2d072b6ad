// Model handles on the device: the two handle kinds (13 model bases, 14 models),
// the device vertex and index buffers a base builds from its meshes, the models'
// dynamic vertex buffers, their release around a device loss, and the teardown
// of a model's physics objects. Nothing in the program creates models; the
// records hold what these operations use. Every pointer a record holds is owned
// by it (tracked memory) unless its comment says otherwise. Main thread only.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "core/services.h"
#include "platform/d3d9/d3d9.h"

class btCollisionConfiguration;
class btDispatcher;
class btBroadphaseInterface;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btOverlappingPairCallback;
class btCollisionShape;
class btRigidBody;
class btTypedConstraint;
struct BaseImage;

// Core's table of the model service.
extern const ModelService kModelServiceTable;

namespace d3d9layer {

constexpr int kModelHandleMax = 32768;
// Groups by skin kind s (0-2), tangent frame t (0-1) and texture-coordinate sets T (0-8).
constexpr int kModelBufferGroups = 54;
constexpr int ModelBufferGroup(int skin, int tangent, int sets) { return (2 * skin + tangent) * 9 + sets; }
constexpr int kModelBlockIndexLimit = 0xC0000;
constexpr int kModelBlockVertexLimit = 0x60000;

struct ModelBufferBlock {
  IDirect3DVertexBuffer9* vertexBuffer;
  IDirect3DIndexBuffer9* indexBuffer;
  int32_t vertexCount;
  int32_t indexCount;
  uint8_t* lockedVertices;
  uint16_t* lockedIndices;
  uint32_t fvf;  // 0: described by a vertex declaration
  int32_t stride;
  ModelBufferBlock* next;  // the group's chain
  ModelBufferBlock* previous;
};

struct ModelNormalFrame {
  float normal[3], tangent[3], binormal[3];
};

struct ModelSourceVertex {
  int32_t frameIndex;
  uint32_t diffuse, specular;
  float uv[8][2];
};

// What a mesh is made from; shared, not owned by the mesh.
struct ModelMeshSource {
  int32_t texCoordSets;  // 0-8
  int32_t tangentFrame;  // 0 or 1
  const ModelSourceVertex* vertices;
  int32_t vertexCount;
  const ModelNormalFrame* frames;
  int32_t frameCount;
};

// Per-vertex position records, by skin kind; the array is 16-byte aligned.
struct alignas(16) ModelRigidPosition {
  float position[3];
  uint8_t unused[20];
};
struct alignas(16) ModelSkin4Position {
  float weights[4];
  float position[3];
  uint8_t bones[4];
  uint8_t unused[16];
};
struct alignas(16) ModelSkin8Position {
  float weights[8];
  uint8_t bones[4];
  float position[3];
  uint8_t bones2[4];
  uint8_t unused[12];
};
static_assert(sizeof(ModelRigidPosition) == 32 && sizeof(ModelSkin4Position) == 48 &&
                  sizeof(ModelSkin8Position) == 64,
              "position record sizes");

struct ModelMesh {
  const ModelMeshSource* source;  // not owned
  uint16_t skinKind;              // 0 rigid, 1 four weights, 2 eight; others are skipped
  int32_t vertexCount;
  int32_t* sourceIndices;  // one per vertex
  void* positions;         // vertexCount records of the skin kind
  uint16_t* indices[2];
  uint16_t indexCounts[2];
  // Set by the buffer build.
  ModelBufferBlock* block;  // not owned: the base's
  int32_t firstVertex;
  int32_t firstIndex;
};

struct ModelPart {
  int32_t inUse;
  int32_t meshCount;
  int32_t* meshIndices;  // into the base's meshes
};

struct ModelMaterial {
  void* colorFile;
  uint32_t colorFileSize;
  void* alphaFile;
  uint32_t alphaFileSize;
  int32_t normalMap;
  float bumpScale;
  Handle graph;  // -1 none
};

struct ModelMaterialOverride {
  ModelMaterial material;
  int32_t present;
};

struct ModelRecord;

struct ModelBaseRecord {
  HandleHead head;
  void* data;
  int32_t modelCount;
  ModelRecord* lastModel;  // the models' list; not owned
  ModelRecord* firstModel;
  int32_t refCount;  // its own handle and every model
  ModelPart* parts;
  int32_t partCount;
  ModelMaterial* materials;
  int32_t materialCount;
  int32_t materialsOwned;
  int32_t rigidBodyCount;
  int32_t jointCount;
  ModelMesh* meshes;
  int32_t meshCount;
  int32_t blockCount;
  int32_t built;
  int32_t groupBlockCount[kModelBufferGroups];
  ModelBufferBlock* groupFirst[kModelBufferGroups];
  ModelBufferBlock* groupLast[kModelBufferGroups];
  int32_t restore;
};

// A rigid body's own object: its collision shape (the body itself belongs to
// the world and is deleted with it).
struct ModelRigidBody {
  btCollisionShape* shape;
  btRigidBody* body;  // the world's; not owned
  int32_t group;
};

struct ModelJoint {
  btTypedConstraint* constraint;  // the world's; not owned
};

struct ModelPhysicsBlock {
  btCollisionConfiguration* configuration;
  btDispatcher* dispatcher;
  btBroadphaseInterface* broadphase;
  btConstraintSolver* solver;
  btDiscreteDynamicsWorld* world;
  btOverlappingPairCallback* pairCallback;
};

struct ModelMeshEntry {
  IDirect3DVertexBuffer9* dynamicBuffer;
  int32_t inUse;
};

struct ModelRecord {
  HandleHead head;
  void* data;
  ModelRecord* previous;  // the base's list; not owned
  ModelRecord* next;
  Handle baseHandle;  // holds a reference on the base
  ModelBaseRecord* base;  // not owned
  int32_t dynamicBuffers;
  ModelRigidBody* rigidBodies;  // the base's rigidBodyCount
  ModelJoint* joints;           // the base's jointCount
  ModelMeshEntry* meshEntries;  // one per mesh of the base
  ModelMaterialOverride* overrides;  // one per material of the base
  int32_t overridesOwned;
  void* workBuffers[2];
  ModelPhysicsBlock physics;
};

// Handle kinds: only in hardware mode, once; 0.
int InitModelHandles();
int TermModelHandles();
int DeleteAllModels();
int DeleteAllModelBases();

int BuildModelBaseBuffers(Handle base, int restore, int onLoaderThread);
// -1 when the base kind is not set up.
int RestoreModelVertexBuffers(int onLoaderThread);
int ReleaseModelBaseBuffers(Handle base);
int ReleaseAllModelBuffers();
int CreateModelBuffers(Handle model, int onLoaderThread);
int ReleaseModelMeshBuffers(Handle model);

// Calls f(record) for every record of a model kind, lowest slot first.
template <typename F>
void ForEachModelRecord(int kind, F f) {
  HandleKindManager* m = GetHandleKindManager(kind);
  if (!m || !m->initialized || m->count == 0) return;
  for (int i = m->lowIndex; i <= m->highIndex; ++i)
    if (HandleHead* r = m->slots[i]) f(r);
}

// Delete callbacks of kinds 13 and 14.
int DeleteModelBaseRecord(HandleHead* record);
int DeleteModelHandleRecord(HandleHead* record);

// A height map (the red channel of w x h pixels 0xAARRGGBB, pitch in pixels)
// turned into normals 0x00RRGGBB; neighbours wrap around.
void BuildModelNormalPixels(const uint32_t* heights, int w, int h, int pitch, float bumpScale, uint32_t* out);

// The built-in grey step ramp: a run-length TGA of 256 x 8 pixels.
extern const uint8_t kModelRampImage[172];
// 65536 entries, sin(2 pi i / 65536) in single precision; built at set-up.
const float* GetModelSineTable();
// The white, step-ramp and gradient graphs; -1 until set.
extern Handle ModelDefaultGraphs[3];

// Material textures (d3d9_model_texture.cpp), through core's graphics table.
// Loads every default graph that exists and every material's graph (of the bases,
// then the models' present overrides) again; -1 when kind 13 is not set up.
int RestoreModelTextures();
// A material's colour and alpha images from its image files (either may be
// absent, not both): a height map becomes normals, sides become powers of two
// within half the device's largest texture, turn gives a half turn, and the pair
// is made the same size. 0, or -1 with both images empty.
int BuildModelNormalImage(BaseImage* colour, BaseImage* alpha, const void* colorFile, uint32_t colorFileSize,
                          const void* alphaFile, uint32_t alphaFileSize, int normalMap, float bumpScale, int turn);
// The 256 x 8 grey gradient (column x is grey x) loaded into graph, or into a new
// graph for -1: the graph's handle, or -1.
Handle BuildModelGradientImage(Handle graph);

// Physics teardown.
int ReleaseModelPhysics(ModelRecord* model);
int ReleaseRigidBodyRecord(ModelRigidBody* body);
int ClearJointRecord(ModelJoint* joint);
int ReleasePhysicsWorld(ModelPhysicsBlock* block);

}  // namespace d3d9layer
