/*
 * Declares the C types and entry points through which the program drives the GPU. An instance
 * yields a surface and an adapter, the adapter yields a device, and the device yields the queue,
 * the resources, the pipelines and the command encoders. Each frame runs along that path: take the
 * surface texture, record a render pass against a view of it, finish the encoder, submit to the
 * queue, present. Requests that take time answer through a callback info passed by value with two
 * user pointers. Handles are counted references, so what a create, request or get call hands out
 * is given back through the matching release function.
 */
#pragma once

// The part of the standard webgpu.h C interface that Kelvari calls, declared here because
// the Dawn build we ship (libwebgpu_wrapper.so) comes without a header. Names, enumerator
// values and field order follow the published webgpu.h of the WGPUStringView /
// callback-info era (WGPUFeatureLevel, SuccessOptimal/SuccessSuboptimal, bindingArraySize
// in bind group layout entries, immediateSize in pipeline layouts); only what this program
// uses is listed. Every structure here is passed to or filled by the library, so a field
// added, dropped or moved breaks the program silently: the GPU tests create each kind of
// object through the real library to catch exactly that.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// ---- Basic types and sentinels -------------------------------------------------------

typedef uint64_t WGPUFlags;
// Four bytes wide, unlike the usual one-byte C++ bool. Declaring such a field as bool would leave
// padding bytes that the library reads as part of the value.
typedef uint32_t WGPUBool;

// As a length it makes the library look for the terminating zero. With a null pointer it means "no
// text given", which differs from a text of length 0.
#define WGPU_STRLEN SIZE_MAX
// Stands for "from the offset to the end of the buffer" in bind group entries and vertex buffer
// calls. Zero does not mean that: it is taken as a real size of no bytes.
#define WGPU_WHOLE_SIZE UINT64_MAX
// The size_t counterpart of WGPU_WHOLE_SIZE, for the mapping functions, whose offsets and sizes
// are size_t rather than uint64_t.
#define WGPU_WHOLE_MAP_SIZE SIZE_MAX
// Must be set on a colour attachment whose view is 2D. Zero is a valid slice index, so an
// attachment that was merely zeroed claims to draw into slice 0 of a 3D texture and is rejected.
#define WGPU_DEPTH_SLICE_UNDEFINED UINT32_MAX
// Means "all levels from the base level on" in a view descriptor, where a count of 0 is an error.
// The layer count below works in the same spirit, with the view dimension deciding how many layers
// are taken.
#define WGPU_MIP_LEVEL_COUNT_UNDEFINED UINT32_MAX
#define WGPU_ARRAY_LAYER_COUNT_UNDEFINED UINT32_MAX
// Says that no row stride is given, which is accepted only when the copy is a single row, or a
// single image in the case of rowsPerImage.
#define WGPU_COPY_STRIDE_UNDEFINED UINT32_MAX

// A UTF-8 text: pointer and byte length, or WGPU_STRLEN for a zero-terminated text.
typedef struct WGPUStringView {
  // Not necessarily zero-terminated when the library supplies it, so read a received text by its
  // length and never as a plain C string.
  char const* data;
  size_t length;
} WGPUStringView;

// ---- Object handles ------------------------------------------------------------------

typedef struct WGPUAdapterImpl* WGPUAdapter;
// Each handle points to its own incomplete struct type, so passing a buffer where a texture is
// expected fails to compile instead of failing inside the library.
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

// Structures we only ever pass as null pointers.
struct WGPUInstanceDescriptor;
struct WGPULimits;
struct WGPUConstantEntry;
struct WGPUDepthStencilState;
struct WGPURenderPassDepthStencilAttachment;
struct WGPUPassTimestampWrites;

// ---- Enumerations (only the enumerators used) ----------------------------------------

typedef enum WGPUAdapterType {
  WGPUAdapterType_DiscreteGPU = 0x00000001,
  WGPUAdapterType_IntegratedGPU = 0x00000002,
  WGPUAdapterType_CPU = 0x00000003,
  WGPUAdapterType_Unknown = 0x00000004,
  // This value forces the enumeration to 32 bits, which the structure layouts rely on. In C++ it
  // also widens the range of values the type can hold to 0 through 0x7FFFFFFF, so a value from the
  // library that has no enumerator here can still be stored and compared.
  WGPUAdapterType_Force32 = 0x7FFFFFFF
} WGPUAdapterType;

typedef enum WGPUAddressMode {
  WGPUAddressMode_Undefined = 0x00000000,
  WGPUAddressMode_ClampToEdge = 0x00000001,
  WGPUAddressMode_Force32 = 0x7FFFFFFF
} WGPUAddressMode;

// Undefined in the adapter options leaves the choice of backend open. Null is a real backend that
// executes no GPU work, not a marker for a missing value.
typedef enum WGPUBackendType {
  WGPUBackendType_Undefined = 0x00000000,
  WGPUBackendType_Null = 0x00000001,
  WGPUBackendType_WebGPU = 0x00000002,
  WGPUBackendType_D3D11 = 0x00000003,
  WGPUBackendType_D3D12 = 0x00000004,
  WGPUBackendType_Metal = 0x00000005,
  WGPUBackendType_Vulkan = 0x00000006,
  WGPUBackendType_OpenGL = 0x00000007,
  WGPUBackendType_OpenGLES = 0x00000008,
  WGPUBackendType_Force32 = 0x7FFFFFFF
} WGPUBackendType;

typedef enum WGPUBlendFactor {
  WGPUBlendFactor_Undefined = 0x00000000,
  WGPUBlendFactor_Zero = 0x00000001,
  WGPUBlendFactor_One = 0x00000002,
  WGPUBlendFactor_SrcAlpha = 0x00000005,
  WGPUBlendFactor_OneMinusSrcAlpha = 0x00000006,
  WGPUBlendFactor_Force32 = 0x7FFFFFFF
} WGPUBlendFactor;

typedef enum WGPUBlendOperation {
  WGPUBlendOperation_Undefined = 0x00000000,
  WGPUBlendOperation_Add = 0x00000001,
  WGPUBlendOperation_Force32 = 0x7FFFFFFF
} WGPUBlendOperation;

// Zero means that the entry is not a buffer at all, while Undefined is 1 and asks for the default
// type. Zeroing a layout entry therefore switches this member off; writing Undefined switches it
// on. The sampler and texture enumerations follow the same scheme.
typedef enum WGPUBufferBindingType {
  WGPUBufferBindingType_BindingNotUsed = 0x00000000,
  WGPUBufferBindingType_Undefined = 0x00000001,
  WGPUBufferBindingType_Uniform = 0x00000002,
  WGPUBufferBindingType_Force32 = 0x7FFFFFFF
} WGPUBufferBindingType;

// Decides when a callback may run: only inside a wait on its future, also inside
// wgpuInstanceProcessEvents, or at any moment, possibly on another thread. There is no zero
// enumerator, so a zeroed callback info has no valid mode until one is set.
typedef enum WGPUCallbackMode {
  WGPUCallbackMode_WaitAnyOnly = 0x00000001,
  WGPUCallbackMode_AllowProcessEvents = 0x00000002,
  WGPUCallbackMode_AllowSpontaneous = 0x00000003,
  WGPUCallbackMode_Force32 = 0x7FFFFFFF
} WGPUCallbackMode;

typedef enum WGPUCompilationInfoRequestStatus {
  WGPUCompilationInfoRequestStatus_Success = 0x00000001,
  WGPUCompilationInfoRequestStatus_CallbackCancelled = 0x00000002,
  WGPUCompilationInfoRequestStatus_Force32 = 0x7FFFFFFF
} WGPUCompilationInfoRequestStatus;

typedef enum WGPUCompilationMessageType {
  WGPUCompilationMessageType_Error = 0x00000001,
  WGPUCompilationMessageType_Warning = 0x00000002,
  WGPUCompilationMessageType_Info = 0x00000003,
  WGPUCompilationMessageType_Force32 = 0x7FFFFFFF
} WGPUCompilationMessageType;

typedef enum WGPUCompositeAlphaMode {
  WGPUCompositeAlphaMode_Auto = 0x00000000,
  WGPUCompositeAlphaMode_Opaque = 0x00000001,
  WGPUCompositeAlphaMode_Premultiplied = 0x00000002,
  WGPUCompositeAlphaMode_Unpremultiplied = 0x00000003,
  WGPUCompositeAlphaMode_Inherit = 0x00000004,
  WGPUCompositeAlphaMode_Force32 = 0x7FFFFFFF
} WGPUCompositeAlphaMode;

typedef enum WGPUCullMode {
  WGPUCullMode_Undefined = 0x00000000,
  WGPUCullMode_None = 0x00000001,
  WGPUCullMode_Force32 = 0x7FFFFFFF
} WGPUCullMode;

// Destroyed and CallbackCancelled can arise during an ordinary shutdown, so a handler has to look
// at the reason before it treats the loss as a failure.
typedef enum WGPUDeviceLostReason {
  WGPUDeviceLostReason_Unknown = 0x00000001,
  WGPUDeviceLostReason_Destroyed = 0x00000002,
  WGPUDeviceLostReason_CallbackCancelled = 0x00000003,
  WGPUDeviceLostReason_FailedCreation = 0x00000004,
  WGPUDeviceLostReason_Force32 = 0x7FFFFFFF
} WGPUDeviceLostReason;

// Numbered differently from WGPUErrorType: Validation is 1 here and 2 there, OutOfMemory 2 and 3,
// Internal 3 and 4. Casting one to the other would report a validation filter as NoError.
typedef enum WGPUErrorFilter {
  WGPUErrorFilter_Validation = 0x00000001,
  WGPUErrorFilter_OutOfMemory = 0x00000002,
  WGPUErrorFilter_Internal = 0x00000003,
  WGPUErrorFilter_Force32 = 0x7FFFFFFF
} WGPUErrorFilter;

typedef enum WGPUErrorType {
  WGPUErrorType_NoError = 0x00000001,
  WGPUErrorType_Validation = 0x00000002,
  WGPUErrorType_OutOfMemory = 0x00000003,
  WGPUErrorType_Internal = 0x00000004,
  WGPUErrorType_Unknown = 0x00000005,
  WGPUErrorType_Force32 = 0x7FFFFFFF
} WGPUErrorType;

typedef enum WGPUFeatureLevel {
  WGPUFeatureLevel_Undefined = 0x00000000,
  WGPUFeatureLevel_Compatibility = 0x00000001,
  WGPUFeatureLevel_Core = 0x00000002,
  WGPUFeatureLevel_Force32 = 0x7FFFFFFF
} WGPUFeatureLevel;

typedef enum WGPUFilterMode {
  WGPUFilterMode_Undefined = 0x00000000,
  WGPUFilterMode_Nearest = 0x00000001,
  WGPUFilterMode_Linear = 0x00000002,
  WGPUFilterMode_Force32 = 0x7FFFFFFF
} WGPUFilterMode;

typedef enum WGPUFrontFace {
  WGPUFrontFace_Undefined = 0x00000000,
  WGPUFrontFace_CCW = 0x00000001,
  WGPUFrontFace_CW = 0x00000002,
  WGPUFrontFace_Force32 = 0x7FFFFFFF
} WGPUFrontFace;

typedef enum WGPUIndexFormat {
  WGPUIndexFormat_Undefined = 0x00000000,
  WGPUIndexFormat_Force32 = 0x7FFFFFFF
} WGPUIndexFormat;

// Undefined is no usable default for a colour attachment: a pass has to choose Load or Clear. Load
// keeps the earlier contents, Clear starts from the attachment's clearValue.
typedef enum WGPULoadOp {
  WGPULoadOp_Undefined = 0x00000000,
  WGPULoadOp_Load = 0x00000001,
  WGPULoadOp_Clear = 0x00000002,
  WGPULoadOp_Force32 = 0x7FFFFFFF
} WGPULoadOp;

// Aborted is reported when the buffer is unmapped or destroyed while the request is still pending.
// Only Success allows the mapped range to be read.
typedef enum WGPUMapAsyncStatus {
  WGPUMapAsyncStatus_Success = 0x00000001,
  WGPUMapAsyncStatus_CallbackCancelled = 0x00000002,
  WGPUMapAsyncStatus_Error = 0x00000003,
  WGPUMapAsyncStatus_Aborted = 0x00000004,
  WGPUMapAsyncStatus_Force32 = 0x7FFFFFFF
} WGPUMapAsyncStatus;

typedef enum WGPUMipmapFilterMode {
  WGPUMipmapFilterMode_Undefined = 0x00000000,
  WGPUMipmapFilterMode_Nearest = 0x00000001,
  WGPUMipmapFilterMode_Linear = 0x00000002,
  WGPUMipmapFilterMode_Force32 = 0x7FFFFFFF
} WGPUMipmapFilterMode;

// Tells whether the pop itself worked, not whether the scope caught anything. Success arrives
// together with a WGPUErrorType, and only Success with NoError means that the scoped calls raised
// no error matching the filter. Error means that there was no scope to pop.
typedef enum WGPUPopErrorScopeStatus {
  WGPUPopErrorScopeStatus_Success = 0x00000001,
  WGPUPopErrorScopeStatus_CallbackCancelled = 0x00000002,
  WGPUPopErrorScopeStatus_Error = 0x00000003,
  WGPUPopErrorScopeStatus_Force32 = 0x7FFFFFFF
} WGPUPopErrorScopeStatus;

typedef enum WGPUPowerPreference {
  WGPUPowerPreference_Undefined = 0x00000000,
  WGPUPowerPreference_Force32 = 0x7FFFFFFF
} WGPUPowerPreference;

// Fifo is the one mode that each surface must support, so it is the fallback when a preferred mode
// is not in the reported list.
typedef enum WGPUPresentMode {
  WGPUPresentMode_Undefined = 0x00000000,
  WGPUPresentMode_Fifo = 0x00000001,
  WGPUPresentMode_FifoRelaxed = 0x00000002,
  WGPUPresentMode_Immediate = 0x00000003,
  WGPUPresentMode_Mailbox = 0x00000004,
  WGPUPresentMode_Force32 = 0x7FFFFFFF
} WGPUPresentMode;

typedef enum WGPUPrimitiveTopology {
  WGPUPrimitiveTopology_Undefined = 0x00000000,
  WGPUPrimitiveTopology_TriangleList = 0x00000004,
  WGPUPrimitiveTopology_Force32 = 0x7FFFFFFF
} WGPUPrimitiveTopology;

// Value 3 is Unavailable here but Error in WGPURequestDeviceStatus, so the two status types can't
// share one numeric check.
typedef enum WGPURequestAdapterStatus {
  WGPURequestAdapterStatus_Success = 0x00000001,
  WGPURequestAdapterStatus_CallbackCancelled = 0x00000002,
  WGPURequestAdapterStatus_Unavailable = 0x00000003,
  WGPURequestAdapterStatus_Error = 0x00000004,
  WGPURequestAdapterStatus_Force32 = 0x7FFFFFFF
} WGPURequestAdapterStatus;

typedef enum WGPURequestDeviceStatus {
  WGPURequestDeviceStatus_Success = 0x00000001,
  WGPURequestDeviceStatus_CallbackCancelled = 0x00000002,
  WGPURequestDeviceStatus_Error = 0x00000003,
  WGPURequestDeviceStatus_Force32 = 0x7FFFFFFF
} WGPURequestDeviceStatus;

// Tells the library which structure a chain link belongs to. It casts the link according to this
// tag, so a wrong tag makes it read one structure's bytes as another's.
typedef enum WGPUSType {
  WGPUSType_ShaderSourceWGSL = 0x00000002,
  WGPUSType_SurfaceSourceXlibWindow = 0x00000006,
  WGPUSType_SurfaceSourceWaylandSurface = 0x00000007,
  WGPUSType_Force32 = 0x7FFFFFFF
} WGPUSType;

typedef enum WGPUSamplerBindingType {
  WGPUSamplerBindingType_BindingNotUsed = 0x00000000,
  WGPUSamplerBindingType_Undefined = 0x00000001,
  WGPUSamplerBindingType_Filtering = 0x00000002,
  WGPUSamplerBindingType_Force32 = 0x7FFFFFFF
} WGPUSamplerBindingType;

// Success is 1 and Error is 2, so both are true in a condition. Compare with WGPUStatus_Success
// explicitly; the same holds for the callback statuses above.
typedef enum WGPUStatus {
  WGPUStatus_Success = 0x00000001,
  WGPUStatus_Error = 0x00000002,
  WGPUStatus_Force32 = 0x7FFFFFFF
} WGPUStatus;

typedef enum WGPUStorageTextureAccess {
  WGPUStorageTextureAccess_BindingNotUsed = 0x00000000,
  WGPUStorageTextureAccess_Force32 = 0x7FFFFFFF
} WGPUStorageTextureAccess;

typedef enum WGPUStoreOp {
  WGPUStoreOp_Undefined = 0x00000000,
  WGPUStoreOp_Store = 0x00000001,
  WGPUStoreOp_Discard = 0x00000002,
  WGPUStoreOp_Force32 = 0x7FFFFFFF
} WGPUStoreOp;

// Two values count as success. SuccessSuboptimal still delivers a texture that can be drawn to and
// presented, but the surface would be better configured anew. Testing for SuccessOptimal alone
// would drop usable frames.
typedef enum WGPUSurfaceGetCurrentTextureStatus {
  WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 0x00000001,
  WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 0x00000002,
  WGPUSurfaceGetCurrentTextureStatus_Timeout = 0x00000003,
  WGPUSurfaceGetCurrentTextureStatus_Outdated = 0x00000004,
  WGPUSurfaceGetCurrentTextureStatus_Lost = 0x00000005,
  WGPUSurfaceGetCurrentTextureStatus_Error = 0x00000006,
  WGPUSurfaceGetCurrentTextureStatus_Force32 = 0x7FFFFFFF
} WGPUSurfaceGetCurrentTextureStatus;

typedef enum WGPUTextureAspect {
  WGPUTextureAspect_Undefined = 0x00000000,
  WGPUTextureAspect_All = 0x00000001,
  WGPUTextureAspect_Force32 = 0x7FFFFFFF
} WGPUTextureAspect;

// 2D has the value 2 because the published enumeration numbers 1D first. Gaps like this belong to
// the interface and must not be closed up.
typedef enum WGPUTextureDimension {
  WGPUTextureDimension_Undefined = 0x00000000,
  WGPUTextureDimension_2D = 0x00000002,
  WGPUTextureDimension_Force32 = 0x7FFFFFFF
} WGPUTextureDimension;

// Surfaces may report formats beyond these; any other value is simply not one of ours.
typedef enum WGPUTextureFormat {
  WGPUTextureFormat_Undefined = 0x00000000,
  WGPUTextureFormat_RGBA8Unorm = 0x00000012,
  WGPUTextureFormat_RGBA8UnormSrgb = 0x00000013,
  // The BGRA formats store blue first, so pixels read back from such a texture need red and blue
  // swapped before they are used as RGBA.
  WGPUTextureFormat_BGRA8Unorm = 0x00000017,
  // The Srgb variants encode linear shader output when it is written and decode it when sampled.
  // Drawing the same shader output to the plain variant gives a darker picture unless the shader
  // encodes it itself.
  WGPUTextureFormat_BGRA8UnormSrgb = 0x00000018,
  WGPUTextureFormat_RGB10A2Unorm = 0x0000001A,
  // Takes 8 bytes per texel where the other formats listed here take 4, so row strides and
  // readback sizes double.
  WGPUTextureFormat_RGBA16Float = 0x00000022,
  WGPUTextureFormat_Force32 = 0x7FFFFFFF
} WGPUTextureFormat;

typedef enum WGPUTextureSampleType {
  WGPUTextureSampleType_BindingNotUsed = 0x00000000,
  WGPUTextureSampleType_Undefined = 0x00000001,
  WGPUTextureSampleType_Float = 0x00000002,
  WGPUTextureSampleType_Force32 = 0x7FFFFFFF
} WGPUTextureSampleType;

typedef enum WGPUTextureViewDimension {
  WGPUTextureViewDimension_Undefined = 0x00000000,
  WGPUTextureViewDimension_2D = 0x00000002,
  WGPUTextureViewDimension_Force32 = 0x7FFFFFFF
} WGPUTextureViewDimension;

// Sizes are 4, 8, 16 and 4 bytes in the order listed. A vertex with a Float32x2 at offset 0, a
// Float32x4 at offset 8 and a Uint32 at offset 24 has a stride of 28.
typedef enum WGPUVertexFormat {
  WGPUVertexFormat_Float32 = 0x0000001C,
  WGPUVertexFormat_Float32x2 = 0x0000001D,
  WGPUVertexFormat_Float32x4 = 0x0000001F,
  WGPUVertexFormat_Uint32 = 0x00000020,
  WGPUVertexFormat_Force32 = 0x7FFFFFFF
} WGPUVertexFormat;

typedef enum WGPUVertexStepMode {
  WGPUVertexStepMode_Undefined = 0x00000000,
  WGPUVertexStepMode_Vertex = 0x00000001,
  WGPUVertexStepMode_Force32 = 0x7FFFFFFF
} WGPUVertexStepMode;

// ---- Bit flags -----------------------------------------------------------------------

typedef WGPUFlags WGPUBufferUsage;
// These are typed 64-bit constants rather than enumerators, so combining them with | stays a
// WGPUFlags value and needs no cast in C++.
static const WGPUBufferUsage WGPUBufferUsage_None = 0x0000000000000000;
// Can be combined only with CopyDst. A buffer read by the CPU is therefore a separate staging
// buffer that the GPU copies into, not the buffer used for drawing.
static const WGPUBufferUsage WGPUBufferUsage_MapRead = 0x0000000000000001;
static const WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x0000000000000004;
// Required on any buffer written through wgpuQueueWriteBuffer, so an updatable vertex buffer is
// Vertex | CopyDst, 0x20 | 0x8 = 0x28.
static const WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x0000000000000008;
static const WGPUBufferUsage WGPUBufferUsage_Vertex = 0x0000000000000020;
static const WGPUBufferUsage WGPUBufferUsage_Uniform = 0x0000000000000040;

typedef WGPUFlags WGPUColorWriteMask;
// One bit each for red, green, blue and alpha: 1 + 2 + 4 + 8 = 15. Zero masks out every channel,
// so a colour target whose mask was left zeroed draws nothing and reports no error.
static const WGPUColorWriteMask WGPUColorWriteMask_All = 0x000000000000000F;

typedef WGPUFlags WGPUMapMode;
static const WGPUMapMode WGPUMapMode_Read = 0x0000000000000001;

typedef WGPUFlags WGPUShaderStage;
static const WGPUShaderStage WGPUShaderStage_Vertex = 0x0000000000000001;
static const WGPUShaderStage WGPUShaderStage_Fragment = 0x0000000000000002;

typedef WGPUFlags WGPUTextureUsage;
static const WGPUTextureUsage WGPUTextureUsage_None = 0x0000000000000000;
// Needed on a texture that wgpuCommandEncoderCopyTextureToBuffer reads. A texture's usage is fixed
// at creation, so a render target meant for readback must ask for it together with
// RenderAttachment.
static const WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x0000000000000001;
static const WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x0000000000000002;
static const WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x0000000000000004;
static const WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x0000000000000010;

// ---- Chained structures and asynchronous calls ---------------------------------------

typedef struct WGPUChainedStruct {
  // Extension structures hold this header as their first member, so the address of the header is
  // the address of the whole structure. Every link must stay alive until the call that receives
  // the chain returns.
  struct WGPUChainedStruct* next;
  WGPUSType sType;
} WGPUChainedStruct;

// Identifies a pending operation for waiting on it. A caller that drives its callbacks through
// wgpuInstanceProcessEvents can ignore it.
typedef struct WGPUFuture {
  uint64_t id;
} WGPUFuture;

// Declared ahead of its definition because the compilation info callback type below already names
// it through a pointer.
struct WGPUCompilationInfo;

// On success the receiver owns the adapter reference and must release it. The message belongs to
// the library and is valid only during the callback, so copy it to keep it. The device request
// callback follows the same rules.
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                                           void* userdata1, void* userdata2);
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                                          void* userdata1, void* userdata2);
// Receives a pointer to the handle, not the handle. The handle it points to is null when the
// reason is FailedCreation, so check it before use.
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason, WGPUStringView message,
                                       void* userdata1, void* userdata2);
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message,
                                            void* userdata1, void* userdata2);
typedef void (*WGPUPopErrorScopeCallback)(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message,
                                          void* userdata1, void* userdata2);
// The info and every message it points to are valid only until the callback returns; copy the
// texts out inside it.
typedef void (*WGPUCompilationInfoCallback)(WGPUCompilationInfoRequestStatus status,
                                            struct WGPUCompilationInfo const* compilationInfo, void* userdata1,
                                            void* userdata2);
// The buffer is not among the arguments, so a handler that needs it has to reach it through the
// user pointers.
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1,
                                      void* userdata2);

// With 8-byte pointers the layout is 8 bytes for the chain, 4 for the mode, 4 of padding, then
// three pointers: 40 bytes in all. Whatever the user pointers refer to must live until the
// callback has run, even if the caller gives up waiting.
typedef struct WGPURequestAdapterCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestAdapterCallback callback;
  void* userdata1;
  void* userdata2;
} WGPURequestAdapterCallbackInfo;

typedef struct WGPURequestDeviceCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestDeviceCallback callback;
  void* userdata1;
  void* userdata2;
} WGPURequestDeviceCallbackInfo;

typedef struct WGPUDeviceLostCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUDeviceLostCallback callback;
  void* userdata1;
  void* userdata2;
} WGPUDeviceLostCallbackInfo;

// Uncaptured errors are reported as they happen: this one has no callback mode.
typedef struct WGPUUncapturedErrorCallbackInfo {
  // Without a mode the structure is 32 bytes with 8-byte pointers instead of 40, so the other
  // callback infos can't stand in for it.
  WGPUChainedStruct* nextInChain;
  WGPUUncapturedErrorCallback callback;
  void* userdata1;
  void* userdata2;
} WGPUUncapturedErrorCallbackInfo;

typedef struct WGPUPopErrorScopeCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUPopErrorScopeCallback callback;
  void* userdata1;
  void* userdata2;
} WGPUPopErrorScopeCallbackInfo;

typedef struct WGPUCompilationInfoCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUCompilationInfoCallback callback;
  void* userdata1;
  void* userdata2;
} WGPUCompilationInfoCallbackInfo;

typedef struct WGPUBufferMapCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUBufferMapCallback callback;
  void* userdata1;
  void* userdata2;
} WGPUBufferMapCallbackInfo;

// ---- Adapter and device --------------------------------------------------------------

typedef struct WGPURequestAdapterOptions {
  WGPUChainedStruct* nextInChain;
  WGPUFeatureLevel featureLevel;
  WGPUPowerPreference powerPreference;
  WGPUBool forceFallbackAdapter;
  WGPUBackendType backendType;
  // Null asks for an adapter without regard to presentation, which suits offscreen rendering. For
  // a window the surface has to exist first, otherwise the chosen adapter may be unable to present
  // to it.
  WGPUSurface compatibleSurface;
} WGPURequestAdapterOptions;

// Filled by the library; the strings belong to it until wgpuAdapterInfoFreeMembers.
typedef struct WGPUAdapterInfo {
  WGPUChainedStruct* nextInChain;
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  WGPUBackendType backendType;
  WGPUAdapterType adapterType;
  uint32_t vendorID;
  uint32_t deviceID;
  uint32_t subgroupMinSize;
  uint32_t subgroupMaxSize;
} WGPUAdapterInfo;

typedef struct WGPUQueueDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
} WGPUQueueDescriptor;

// Holds no feature names, only the width marker. It exists so that requiredFeatures has its proper
// pointer type.
typedef enum WGPUFeatureName { WGPUFeatureName_Force32 = 0x7FFFFFFF } WGPUFeatureName;

typedef struct WGPUDeviceDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t requiredFeatureCount;
  WGPUFeatureName const* requiredFeatures;
  // Null requests the default limits, not the highest ones the adapter offers.
  struct WGPULimits const* requiredLimits;
  WGPUQueueDescriptor defaultQueue;
  // Both callbacks outlast the request that registers them: they can fire at any later point in
  // the device's life, so their user pointers need at least that lifetime.
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
} WGPUDeviceDescriptor;

// ---- Surface -------------------------------------------------------------------------

typedef struct WGPUSurfaceSourceXlibWindow {
  // Its sType must be WGPUSType_SurfaceSourceXlibWindow, and its address goes into the nextInChain
  // of the surface descriptor, which has no window field of its own. The display and window must
  // outlive the surface. The Wayland source below is used in the same way with its own tag.
  WGPUChainedStruct chain;
  void* display;
  uint64_t window;
} WGPUSurfaceSourceXlibWindow;

typedef struct WGPUSurfaceSourceWaylandSurface {
  WGPUChainedStruct chain;
  void* display;
  void* surface;
} WGPUSurfaceSourceWaylandSurface;

typedef struct WGPUSurfaceDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
} WGPUSurfaceDescriptor;

// Filled by the library; the lists belong to it until wgpuSurfaceCapabilitiesFreeMembers.
typedef struct WGPUSurfaceCapabilities {
  WGPUChainedStruct* nextInChain;
  WGPUTextureUsage usages;
  size_t formatCount;
  // Listed in order of preference, so the first entry is the choice when no particular format is
  // wanted.
  WGPUTextureFormat const* formats;
  size_t presentModeCount;
  WGPUPresentMode const* presentModes;
  size_t alphaModeCount;
  WGPUCompositeAlphaMode const* alphaModes;
} WGPUSurfaceCapabilities;

typedef struct WGPUSurfaceConfiguration {
  WGPUChainedStruct* nextInChain;
  WGPUDevice device;
  WGPUTextureFormat format;
  WGPUTextureUsage usage;
  // Width and height must both be non-zero. A minimised window can report 0 x 0, in which case
  // configuring has to wait until it has a size again.
  uint32_t width;
  uint32_t height;
  size_t viewFormatCount;
  WGPUTextureFormat const* viewFormats;
  WGPUCompositeAlphaMode alphaMode;
  WGPUPresentMode presentMode;
} WGPUSurfaceConfiguration;

typedef struct WGPUSurfaceTexture {
  WGPUChainedStruct* nextInChain;
  // Look at the status first: a texture to draw into comes only with the success values. The
  // caller receives a reference and releases it when done with the frame.
  WGPUTexture texture;
  WGPUSurfaceGetCurrentTextureStatus status;
} WGPUSurfaceTexture;

// ---- Buffers, textures, samplers -----------------------------------------------------

typedef struct WGPUBufferDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBufferUsage usage;
  uint64_t size;
  WGPUBool mappedAtCreation;
} WGPUBufferDescriptor;

typedef struct WGPUExtent3D {
  uint32_t width;
  uint32_t height;
  // Is 1 for a plain 2D texture or copy. Leaving it zero makes a texture invalid and turns a copy
  // into one that moves nothing.
  uint32_t depthOrArrayLayers;
} WGPUExtent3D;

typedef struct WGPUOrigin3D {
  uint32_t x;
  uint32_t y;
  uint32_t z;
} WGPUOrigin3D;

typedef struct WGPUTextureDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUTextureUsage usage;
  WGPUTextureDimension dimension;
  WGPUExtent3D size;
  WGPUTextureFormat format;
  // Both this and sampleCount must be at least 1, so a zeroed descriptor is not valid as it
  // stands. The sample count may be 1 or 4, and a multisampled texture can have only one mip
  // level.
  uint32_t mipLevelCount;
  uint32_t sampleCount;
  size_t viewFormatCount;
  WGPUTextureFormat const* viewFormats;
} WGPUTextureDescriptor;

typedef struct WGPUTextureViewDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUTextureFormat format;
  WGPUTextureViewDimension dimension;
  uint32_t baseMipLevel;
  // Use the UNDEFINED sentinels for this and arrayLayerCount to cover the rest of the texture;
  // zero asks for an empty view and fails.
  uint32_t mipLevelCount;
  uint32_t baseArrayLayer;
  uint32_t arrayLayerCount;
  WGPUTextureAspect aspect;
  WGPUTextureUsage usage;
} WGPUTextureViewDescriptor;

typedef enum WGPUCompareFunction {
  WGPUCompareFunction_Undefined = 0x00000000,
  WGPUCompareFunction_Force32 = 0x7FFFFFFF
} WGPUCompareFunction;

typedef struct WGPUSamplerDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUAddressMode addressModeU;
  WGPUAddressMode addressModeV;
  WGPUAddressMode addressModeW;
  WGPUFilterMode magFilter;
  WGPUFilterMode minFilter;
  WGPUMipmapFilterMode mipmapFilter;
  float lodMinClamp;
  // Zero restricts sampling to the base level, which goes unnoticed on a texture without mip
  // levels but disables the smaller levels of one that has them.
  float lodMaxClamp;
  WGPUCompareFunction compare;
  // Must be at least 1, so it has to be set even when anisotropic filtering is not wanted. A value
  // above 1 requires all three filters to be Linear.
  uint16_t maxAnisotropy;
} WGPUSamplerDescriptor;

typedef struct WGPUTexelCopyBufferLayout {
  uint64_t offset;
  // A copy from a texture into a buffer needs a multiple of 256. For 300 RGBA8 texels a row holds
  // 300 * 4 = 1200 bytes and the stride becomes 1280, leaving 80 bytes to skip per row when
  // reading back. wgpuQueueWriteTexture has no such rule and accepts 1200.
  uint32_t bytesPerRow;
  uint32_t rowsPerImage;
} WGPUTexelCopyBufferLayout;

typedef struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer;
} WGPUTexelCopyBufferInfo;

typedef struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture;
  uint32_t mipLevel;
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect;
} WGPUTexelCopyTextureInfo;

// ---- Bind groups and layouts ---------------------------------------------------------

typedef struct WGPUBufferBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUBufferBindingType type;
  WGPUBool hasDynamicOffset;
  // Zero postpones the check of the bound size from pipeline creation to each draw. A non-zero
  // value must cover the size of the shader's uniform structure.
  uint64_t minBindingSize;
} WGPUBufferBindingLayout;

typedef struct WGPUSamplerBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUSamplerBindingType type;
} WGPUSamplerBindingLayout;

typedef struct WGPUTextureBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUTextureSampleType sampleType;
  WGPUTextureViewDimension viewDimension;
  WGPUBool multisampled;
} WGPUTextureBindingLayout;

typedef struct WGPUStorageTextureBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUStorageTextureAccess access;
  WGPUTextureFormat format;
  WGPUTextureViewDimension viewDimension;
} WGPUStorageTextureBindingLayout;

// Exactly one of buffer, sampler, texture and storageTexture is used; the others stay zero.
typedef struct WGPUBindGroupLayoutEntry {
  WGPUChainedStruct* nextInChain;
  // Matches the @binding number in the WGSL source and the binding of the bind group entry. The
  // order of entries in the array does not matter.
  uint32_t binding;
  WGPUShaderStage visibility;
  // Zero declares an ordinary single binding rather than an array.
  uint32_t bindingArraySize;
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  WGPUTextureBindingLayout texture;
  WGPUStorageTextureBindingLayout storageTexture;
} WGPUBindGroupLayoutEntry;

typedef struct WGPUBindGroupLayoutDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t entryCount;
  WGPUBindGroupLayoutEntry const* entries;
} WGPUBindGroupLayoutDescriptor;

typedef struct WGPUBindGroupEntry {
  WGPUChainedStruct* nextInChain;
  uint32_t binding;
  WGPUBuffer buffer;
  uint64_t offset;
  // Counts bytes from offset. WGPU_WHOLE_SIZE takes the rest of the buffer, which for a buffer
  // allocated larger than its contents includes the unused tail.
  uint64_t size;
  WGPUSampler sampler;
  WGPUTextureView textureView;
} WGPUBindGroupEntry;

typedef struct WGPUBindGroupDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBindGroupLayout layout;
  size_t entryCount;
  WGPUBindGroupEntry const* entries;
} WGPUBindGroupDescriptor;

typedef struct WGPUPipelineLayoutDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t bindGroupLayoutCount;
  // The position in this array is the @group number in WGSL and the groupIndex given to
  // wgpuRenderPassEncoderSetBindGroup, so reordering it changes the meaning of both.
  WGPUBindGroupLayout const* bindGroupLayouts;
  uint32_t immediateSize;
} WGPUPipelineLayoutDescriptor;

// ---- Shaders and pipelines -----------------------------------------------------------

typedef struct WGPUShaderSourceWGSL {
  // Chained into the shader module descriptor, which itself carries only a label. Without this
  // link the module has no source.
  WGPUChainedStruct chain;
  WGPUStringView code;
} WGPUShaderSourceWGSL;

typedef struct WGPUShaderModuleDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
} WGPUShaderModuleDescriptor;

typedef struct WGPUCompilationMessage {
  WGPUChainedStruct* nextInChain;
  WGPUStringView message;
  WGPUCompilationMessageType type;
  // Counted from 1, like linePos, while offset counts from 0. Positions and lengths are in UTF-8
  // bytes, so a column after a non-ASCII character lies further right than the character count
  // suggests.
  uint64_t lineNum;
  uint64_t linePos;
  uint64_t offset;
  uint64_t length;
} WGPUCompilationMessage;

typedef struct WGPUCompilationInfo {
  WGPUChainedStruct* nextInChain;
  size_t messageCount;
  WGPUCompilationMessage const* messages;
} WGPUCompilationInfo;

typedef struct WGPUVertexAttribute {
  WGPUChainedStruct* nextInChain;
  WGPUVertexFormat format;
  uint64_t offset;
  uint32_t shaderLocation;
} WGPUVertexAttribute;

typedef struct WGPUVertexBufferLayout {
  WGPUChainedStruct* nextInChain;
  WGPUVertexStepMode stepMode;
  // The distance in bytes from one vertex to the next, a multiple of 4. It has to equal the size
  // of the C++ vertex structure, padding included, or each further vertex is read from a shifted
  // position.
  uint64_t arrayStride;
  size_t attributeCount;
  WGPUVertexAttribute const* attributes;
} WGPUVertexBufferLayout;

typedef struct WGPUVertexState {
  WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  struct WGPUConstantEntry const* constants;
  size_t bufferCount;
  // The index in this array is the slot number passed to wgpuRenderPassEncoderSetVertexBuffer.
  WGPUVertexBufferLayout const* buffers;
} WGPUVertexState;

typedef struct WGPUPrimitiveState {
  WGPUChainedStruct* nextInChain;
  WGPUPrimitiveTopology topology;
  WGPUIndexFormat stripIndexFormat;
  WGPUFrontFace frontFace;
  WGPUCullMode cullMode;
  WGPUBool unclippedDepth;
} WGPUPrimitiveState;

typedef struct WGPUMultisampleState {
  WGPUChainedStruct* nextInChain;
  // Must equal the sample count of the textures the pass draws into. A pipeline made for 4 samples
  // can't be used in a pass with a single-sample attachment.
  uint32_t count;
  // Needs all bits set for normal drawing. A zeroed mask discards every sample, so nothing appears
  // although the pipeline is valid.
  uint32_t mask;
  WGPUBool alphaToCoverageEnabled;
} WGPUMultisampleState;

// Computes source * srcFactor + destination * dstFactor for the Add operation. With SrcAlpha and
// OneMinusSrcAlpha, a source of 0.8 at alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
typedef struct WGPUBlendComponent {
  WGPUBlendOperation operation;
  WGPUBlendFactor srcFactor;
  WGPUBlendFactor dstFactor;
} WGPUBlendComponent;

typedef struct WGPUBlendState {
  WGPUBlendComponent color;
  WGPUBlendComponent alpha;
} WGPUBlendState;

typedef struct WGPUColorTargetState {
  WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  // Null turns blending off, so the shader output replaces what the target holds, whatever its
  // alpha.
  WGPUBlendState const* blend;
  WGPUColorWriteMask writeMask;
} WGPUColorTargetState;

typedef struct WGPUFragmentState {
  WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  struct WGPUConstantEntry const* constants;
  size_t targetCount;
  WGPUColorTargetState const* targets;
} WGPUFragmentState;

typedef struct WGPURenderPipelineDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUPipelineLayout layout;
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  // Null means no depth or stencil state, and such a pipeline fits only passes that have no
  // depth-stencil attachment.
  struct WGPUDepthStencilState const* depthStencil;
  WGPUMultisampleState multisample;
  WGPUFragmentState const* fragment;
} WGPURenderPipelineDescriptor;

// ---- Command encoding ----------------------------------------------------------------

typedef struct WGPUCommandEncoderDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
} WGPUCommandEncoderDescriptor;

typedef struct WGPUCommandBufferDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
} WGPUCommandBufferDescriptor;

typedef struct WGPUColor {
  double r;
  double g;
  double b;
  double a;
} WGPUColor;

typedef struct WGPURenderPassColorAttachment {
  WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  uint32_t depthSlice;
  // Set only when view is multisampled; it then receives the averaged single-sample image. The
  // multisampled contents can be discarded through storeOp if nothing later loads them.
  WGPUTextureView resolveTarget;
  WGPULoadOp loadOp;
  WGPUStoreOp storeOp;
  // Used only with WGPULoadOp_Clear. For an Srgb format the value is taken as linear and encoded
  // on the way in, just like shader output.
  WGPUColor clearValue;
} WGPURenderPassColorAttachment;

typedef struct WGPURenderPassDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t colorAttachmentCount;
  WGPURenderPassColorAttachment const* colorAttachments;
  struct WGPURenderPassDepthStencilAttachment const* depthStencilAttachment;
  WGPUQuerySet occlusionQuerySet;
  struct WGPUPassTimestampWrites const* timestampWrites;
} WGPURenderPassDescriptor;

// ---- Functions -----------------------------------------------------------------------

WGPUInstance wgpuCreateInstance(struct WGPUInstanceDescriptor const* descriptor);
// C linkage carries no parameter types, so a signature here that differs from the library's still
// links and then passes wrong arguments at run time.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance, WGPURequestAdapterOptions const* options,
                                      WGPURequestAdapterCallbackInfo callbackInfo);
WGPUSurface wgpuInstanceCreateSurface(WGPUInstance instance, WGPUSurfaceDescriptor const* descriptor);
// Runs the callbacks that are ready and returns without waiting for the others. Code that needs an
// answer must call it repeatedly until its callback has set a flag.
void wgpuInstanceProcessEvents(WGPUInstance instance);
void wgpuInstanceRelease(WGPUInstance instance);

WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
// Takes the structure by value, so the caller's copy keeps its old pointers afterwards and must
// not be read again. wgpuSurfaceCapabilitiesFreeMembers behaves the same way.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo value);
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, WGPUDeviceDescriptor const* descriptor,
                                    WGPURequestDeviceCallbackInfo callbackInfo);
void wgpuAdapterRelease(WGPUAdapter adapter);

// Returns a new reference on each call, each needing its own wgpuQueueRelease.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
// A non-null result does not prove success. An invalid descriptor typically yields an error
// object, and the fault is reported through the error scope or the uncaptured error callback. To
// tie a fault to one creation, push a scope before it and pop it afterwards. The other create
// calls of the device report in this way too.
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, WGPUBufferDescriptor const* descriptor);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, WGPUTextureDescriptor const* descriptor);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, WGPUSamplerDescriptor const* descriptor);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device, WGPUBindGroupLayoutDescriptor const* descriptor);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, WGPUBindGroupDescriptor const* descriptor);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device, WGPUPipelineLayoutDescriptor const* descriptor);
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device, WGPUShaderModuleDescriptor const* descriptor);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device, WGPURenderPipelineDescriptor const* descriptor);
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device, WGPUCommandEncoderDescriptor const* descriptor);
// Scopes form a stack, and each catches only errors of its own filter. Watching for both
// validation and out-of-memory errors takes two pushes and two pops, popped in reverse order.
void wgpuDevicePushErrorScope(WGPUDevice device, WGPUErrorFilter filter);
WGPUFuture wgpuDevicePopErrorScope(WGPUDevice device, WGPUPopErrorScopeCallbackInfo callbackInfo);
void wgpuDeviceRelease(WGPUDevice device);

// Copies the data before returning, so the caller's memory can be reused at once. Offset and size
// must be multiples of 4. The write takes effect ahead of commands submitted later: writing the
// same range twice before one submit makes all of its draws see the second contents.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset, void const* data, size_t size);
void wgpuQueueWriteTexture(WGPUQueue queue, WGPUTexelCopyTextureInfo const* destination, void const* data,
                           size_t dataSize, WGPUTexelCopyBufferLayout const* dataLayout, WGPUExtent3D const* writeSize);
// A command buffer can be submitted once only. Submitting does not release it, so the caller's
// reference still has to be given back.
void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, WGPUCommandBuffer const* commands);
void wgpuQueueRelease(WGPUQueue queue);

WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface surface, WGPUAdapter adapter, WGPUSurfaceCapabilities* capabilities);
void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities value);
// Must come before the first wgpuSurfaceGetCurrentTexture, and again after a resize or an Outdated
// status.
void wgpuSurfaceConfigure(WGPUSurface surface, WGPUSurfaceConfiguration const* config);
void wgpuSurfaceGetCurrentTexture(WGPUSurface surface, WGPUSurfaceTexture* surfaceTexture);
// Some revisions return a WGPUStatus here; declared void, the result is never read.
void wgpuSurfacePresent(WGPUSurface surface);
void wgpuSurfaceRelease(WGPUSurface surface);

// A null descriptor gives a view of the whole texture in its own format.
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture, WGPUTextureViewDescriptor const* descriptor);
uint32_t wgpuTextureGetWidth(WGPUTexture texture);
uint32_t wgpuTextureGetHeight(WGPUTexture texture);
uint32_t wgpuTextureGetSampleCount(WGPUTexture texture);
WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureViewRelease(WGPUTextureView textureView);

// The offset must be a multiple of 8 and the size a multiple of 4. The buffer can't be used by
// submitted work from this call until it is unmapped, so submit the copy that fills it first.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                              WGPUBufferMapCallbackInfo callbackInfo);
// Valid only after the map callback reported Success; otherwise it returns null. The pointer dies
// with wgpuBufferUnmap, so copy the bytes out before that call.
void const* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void wgpuBufferUnmap(WGPUBuffer buffer);
uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);

void wgpuSamplerRelease(WGPUSampler sampler);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
WGPUFuture wgpuShaderModuleGetCompilationInfo(WGPUShaderModule shaderModule,
                                              WGPUCompilationInfoCallbackInfo callbackInfo);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);

WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                        WGPURenderPassDescriptor const* descriptor);
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder, WGPUTexelCopyTextureInfo const* source,
                                           WGPUTexelCopyBufferInfo const* destination, WGPUExtent3D const* copySize);
// Ends the encoder's usefulness: nothing more can be recorded with it, and only its release
// remains. Every pass begun on it must have ended first.
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                           WGPUCommandBufferDescriptor const* descriptor);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder, WGPURenderPipeline pipeline);
// dynamicOffsetCount must equal the number of bindings in the group declared with
// hasDynamicOffset, and the offsets follow the order of their binding numbers.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                       WGPUBindGroup group, size_t dynamicOffsetCount, uint32_t const* dynamicOffsets);
// Binds a byte range only. With a buffer larger than its current contents, the vertex count of the
// draw is what keeps stale vertices beyond the contents from being drawn.
void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder renderPassEncoder, uint32_t slot, WGPUBuffer buffer,
                                          uint64_t offset, uint64_t size);
// With a triangle list each 3 vertices form a triangle and a remainder is ignored, so 7 vertices
// draw 2 triangles. An instanceCount of 0 draws nothing.
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount, uint32_t instanceCount,
                               uint32_t firstVertex, uint32_t firstInstance);
// Releasing the pass encoder does not end the pass. Without this call wgpuCommandEncoderFinish
// produces an invalid command buffer.
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

}  // extern "C"
