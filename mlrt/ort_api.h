#pragma once
// The part of ONNX Runtime's C interface that the program calls. No header ships with the
// runtime's Linux build, so the entry point, the opaque handles and the table slots used here
// are declared from the published ABI: the table is an array of function pointers whose
// order is frozen per API version, and each slot below names its position.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillory::ort {

struct Status;
struct Env;
struct Session;
struct SessionOptions;
struct Value;
struct MemoryInfo;
struct TypeInfo;
struct TensorTypeAndShapeInfo;
struct Allocator;
struct RunOptions;
struct ModelMetadata;

// The lowest API version that holds every slot used here (AddSessionConfigEntry came in 5).
inline constexpr std::uint32_t kApiVersion = 5;

enum class LoggingLevel : int { Verbose, Info, Warning, Error, Fatal };
enum class ValueType : int { Unknown, Tensor, Sequence, Map, Opaque, SparseTensor, Optional };
enum class ElementType : int {
  Undefined, Float, Uint8, Int8, Uint16, Int16, Int32, Int64, String, Bool, Float16, Double, Uint32, Uint64
};
enum class AllocatorType : int { Device = 0, Arena = 1 };
enum class MemType : int { Default = 0 };

using StatusPtr = Status*;

struct ApiBase {
  const void* const* (*get_api)(std::uint32_t version);
  const char* (*get_version_string)();
};
using GetApiBaseFn = const ApiBase* (*)();

// Slot positions in the table.
enum class Slot : std::size_t {
  GetErrorMessage = 2,
  CreateEnv = 3,
  DisableTelemetryEvents = 6,
  CreateSession = 7,
  Run = 9,
  CreateSessionOptions = 10,
  SetIntraOpNumThreads = 24,
  SetInterOpNumThreads = 25,
  SessionGetInputCount = 30,
  SessionGetOutputCount = 31,
  SessionGetOutputTypeInfo = 34,
  SessionGetInputName = 36,
  SessionGetOutputName = 37,
  CreateTensorWithDataAsOrtValue = 49,
  GetTensorMutableData = 51,
  GetOnnxTypeFromTypeInfo = 56,
  GetTensorElementType = 60,
  GetDimensionsCount = 61,
  GetDimensions = 62,
  GetTensorShapeElementCount = 64,
  GetTensorTypeAndShape = 65,
  GetValueType = 67,
  CreateCpuMemoryInfo = 69,
  AllocatorFree = 76,
  GetAllocatorWithDefaultOptions = 78,
  ReleaseEnv = 92,
  ReleaseStatus = 93,
  ReleaseMemoryInfo = 94,
  ReleaseSession = 95,
  ReleaseValue = 96,
  ReleaseTypeInfo = 98,
  ReleaseTensorTypeAndShapeInfo = 99,
  ReleaseSessionOptions = 100,
  SessionGetModelMetadata = 111,
  ModelMetadataLookupCustomMetadataMap = 116,
  ReleaseModelMetadata = 118,
  AddSessionConfigEntry = 130,
};

// The function type of each slot.
template <Slot S>
struct SlotType;
#define QUILLORY_ORT_SLOT(name, ...) \
  template <>                        \
  struct SlotType<Slot::name> {      \
    using type = __VA_ARGS__;        \
  }
QUILLORY_ORT_SLOT(GetErrorMessage, const char* (*)(const Status*));
QUILLORY_ORT_SLOT(CreateEnv, StatusPtr (*)(LoggingLevel, const char*, Env**));
QUILLORY_ORT_SLOT(DisableTelemetryEvents, StatusPtr (*)(const Env*));
QUILLORY_ORT_SLOT(CreateSession, StatusPtr (*)(const Env*, const char*, const SessionOptions*, Session**));
QUILLORY_ORT_SLOT(Run, StatusPtr (*)(Session*, const RunOptions*, const char* const*, const Value* const*,
                                     std::size_t, const char* const*, std::size_t, Value**));
QUILLORY_ORT_SLOT(CreateSessionOptions, StatusPtr (*)(SessionOptions**));
QUILLORY_ORT_SLOT(SetIntraOpNumThreads, StatusPtr (*)(SessionOptions*, int));
QUILLORY_ORT_SLOT(SetInterOpNumThreads, StatusPtr (*)(SessionOptions*, int));
QUILLORY_ORT_SLOT(SessionGetInputCount, StatusPtr (*)(const Session*, std::size_t*));
QUILLORY_ORT_SLOT(SessionGetOutputCount, StatusPtr (*)(const Session*, std::size_t*));
QUILLORY_ORT_SLOT(SessionGetOutputTypeInfo, StatusPtr (*)(const Session*, std::size_t, TypeInfo**));
QUILLORY_ORT_SLOT(SessionGetInputName, StatusPtr (*)(const Session*, std::size_t, Allocator*, char**));
QUILLORY_ORT_SLOT(SessionGetOutputName, StatusPtr (*)(const Session*, std::size_t, Allocator*, char**));
QUILLORY_ORT_SLOT(CreateTensorWithDataAsOrtValue,
                  StatusPtr (*)(const MemoryInfo*, void*, std::size_t, const std::int64_t*, std::size_t,
                                ElementType, Value**));
QUILLORY_ORT_SLOT(GetTensorMutableData, StatusPtr (*)(Value*, void**));
QUILLORY_ORT_SLOT(GetOnnxTypeFromTypeInfo, StatusPtr (*)(const TypeInfo*, ValueType*));
QUILLORY_ORT_SLOT(GetTensorElementType, StatusPtr (*)(const TensorTypeAndShapeInfo*, ElementType*));
QUILLORY_ORT_SLOT(GetDimensionsCount, StatusPtr (*)(const TensorTypeAndShapeInfo*, std::size_t*));
QUILLORY_ORT_SLOT(GetDimensions, StatusPtr (*)(const TensorTypeAndShapeInfo*, std::int64_t*, std::size_t));
QUILLORY_ORT_SLOT(GetTensorShapeElementCount, StatusPtr (*)(const TensorTypeAndShapeInfo*, std::size_t*));
QUILLORY_ORT_SLOT(GetTensorTypeAndShape, StatusPtr (*)(const Value*, TensorTypeAndShapeInfo**));
QUILLORY_ORT_SLOT(GetValueType, StatusPtr (*)(const Value*, ValueType*));
QUILLORY_ORT_SLOT(CreateCpuMemoryInfo, StatusPtr (*)(AllocatorType, MemType, MemoryInfo**));
QUILLORY_ORT_SLOT(AllocatorFree, StatusPtr (*)(Allocator*, void*));
QUILLORY_ORT_SLOT(GetAllocatorWithDefaultOptions, StatusPtr (*)(Allocator**));
QUILLORY_ORT_SLOT(ReleaseEnv, void (*)(Env*));
QUILLORY_ORT_SLOT(ReleaseStatus, void (*)(Status*));
QUILLORY_ORT_SLOT(ReleaseMemoryInfo, void (*)(MemoryInfo*));
QUILLORY_ORT_SLOT(ReleaseSession, void (*)(Session*));
QUILLORY_ORT_SLOT(ReleaseValue, void (*)(Value*));
QUILLORY_ORT_SLOT(ReleaseTypeInfo, void (*)(TypeInfo*));
QUILLORY_ORT_SLOT(ReleaseTensorTypeAndShapeInfo, void (*)(TensorTypeAndShapeInfo*));
QUILLORY_ORT_SLOT(ReleaseSessionOptions, void (*)(SessionOptions*));
QUILLORY_ORT_SLOT(SessionGetModelMetadata, StatusPtr (*)(const Session*, ModelMetadata**));
QUILLORY_ORT_SLOT(ModelMetadataLookupCustomMetadataMap,
                  StatusPtr (*)(const ModelMetadata*, Allocator*, const char*, char**));
QUILLORY_ORT_SLOT(ReleaseModelMetadata, void (*)(ModelMetadata*));
QUILLORY_ORT_SLOT(AddSessionConfigEntry, StatusPtr (*)(SessionOptions*, const char*, const char*));
#undef QUILLORY_ORT_SLOT

// The runtime's function table, taken from a loaded library.
class Api {
 public:
  explicit Api(const void* const* table) : table_(table) {}

  template <Slot S>
  typename SlotType<S>::type get() const {
    typename SlotType<S>::type function = nullptr;
    std::memcpy(&function, &table_[static_cast<std::size_t>(S)], sizeof function);
    return function;
  }

 private:
  const void* const* table_;
};

}  // namespace quillory::ort
