#pragma once
// FFGL 2.x protocol declarations: function codes, result codes, the structs
// that cross the entry point, and the parameter and capability codes.
#include <cstdint>

using FFUInt32 = uint32_t;
using FFResult = uint32_t;

union FFMixed
{
    FFUInt32 UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is pointer sized");

namespace ffgl
{
constexpr FFResult FF_SUCCESS = 0;
constexpr FFResult FF_FAIL = 0xFFFFFFFFu;
constexpr FFUInt32 FF_TRUE = 1;
constexpr FFUInt32 FF_FALSE = 0;
constexpr FFUInt32 FF_SUPPORTED = 1;
constexpr FFUInt32 FF_UNSUPPORTED = 0;
constexpr FFUInt32 FF_INPUT_NOT_IN_USE = 0;
constexpr FFUInt32 FF_INPUT_IN_USE = 1;
inline void* const FF_INSTANCE_FAIL = reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu));

enum FunctionCode : FFUInt32
{
    FF_GET_INFO = 0,
    FF_INITIALISE = 1, // retired
    FF_DEINITIALISE = 2,
    FF_PROCESS_FRAME = 3, // retired
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_INSTANTIATE = 11,   // retired
    FF_DEINSTANTIATE = 12, // retired
    FF_GET_EXTENDED_INFO = 13,
    FF_PROCESS_FRAME_COPY = 14, // retired
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PRAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAMETER_GROUP = 50,
    FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

// This module's own call, outside the FFGL codes, for hosts that need
// reproducible frames (tests, offline renders): with the GL context current,
// every live instance finishes its pending background loads (logo pictures,
// fonts) and uploads them, so the next frame shows them as if they had loaded
// in that frame. Returns FF_SUCCESS, or FF_FAIL when a load did not finish in
// time. Live hosts never call it; frames never wait on a file.
constexpr FFUInt32 FF_FX_SETTLE_LOADS = 0x46585331u; // "FXS1"

// This module's own diagnostic call, outside the FFGL codes, for hosts that
// watch memory over a long run (`fxhost soak`): fills the FxMemoryCensus the
// input points to with the bytes held by the module's bounded caches and by
// each live instance's text buffers. Reads running totals only (each cache
// under its own lock); never part of a frame. Returns FF_SUCCESS, or FF_FAIL
// for a null pointer.
constexpr FFUInt32 FF_FX_MEMORY_CENSUS = 0x46584D31u; // "FXM1"

enum ParamType : FFUInt32
{
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
    FF_TYPE_HUE = 200,
    FF_TYPE_SATURATION = 201,
    FF_TYPE_BRIGHTNESS = 202,
    FF_TYPE_ALPHA = 203,
};

constexpr FFUInt32 FF_USAGE_STANDARD = 0;
constexpr FFUInt32 FF_USAGE_FFT = 1;

enum CapCode : FFUInt32
{
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum PluginType : FFUInt32
{
    FF_EFFECT = 0,
    FF_SOURCE = 1,
    FF_MIXER = 2,
};

constexpr uint64_t FF_EVENT_FLAG_VISIBILITY = 0x1;
constexpr uint64_t FF_EVENT_FLAG_DISPLAY_NAME = 0x2;
constexpr uint64_t FF_EVENT_FLAG_VALUE = 0x4;
constexpr uint64_t FF_EVENT_FLAG_ELEMENTS = 0x8;
} // namespace ffgl

struct PluginInfoStruct
{
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct
{
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct
{
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

struct SetBeatinfoStruct
{
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct
{
    const char* name;
    const char* version;
};

struct RangeStruct
{
    float min;
    float max;
};

struct GetRangeStruct
{
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct StringBufferStruct
{
    char* address;
    FFUInt32 maxToWrite;
};

struct GetStringStruct
{
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};

struct GetThumbnailStruct
{
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;
};

struct FFGLViewportStruct
{
    uint32_t x, y, width, height;
};

struct FFGLTextureStruct
{
    FFUInt32 Width, Height;
    FFUInt32 HardwareWidth, HardwareHeight;
    FFUInt32 Handle;
};

struct ProcessOpenGLStruct
{
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    uint32_t HostFBO;
};

struct GetParameterElementNameStruct
{
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;
using GetSeparatorElementIndexStruct = GetParameterElementNameStruct;
using GetFileParameterExtensionStruct = GetParameterElementNameStruct;

struct SetParameterElementValueStruct
{
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
};

struct ParamEventStruct
{
    FFUInt32 ParameterNumber;
    uint64_t eventFlags;
};

struct GetParamEventsStruct
{
    FFUInt32 numEvents;
    ParamEventStruct* events;
};

// One holder of memory in a memory census: a name such as "glyph cache", the
// bytes and entries it holds now, and its stated bound in bytes (0: none).
struct FxMemoryLine
{
    char name[24];
    uint64_t bytes;
    uint64_t entries;
    uint64_t limit;
};

constexpr FFUInt32 kFxMemoryLines = 16;
struct FxMemoryCensus
{
    FFUInt32 count; // lines filled in
    FxMemoryLine lines[kFxMemoryLines];
};

static_assert(sizeof(PluginInfoStruct) == 32, "info layout");
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "extended info layout");
static_assert(sizeof(SetParameterStruct) == 16, "set parameter layout");
static_assert(sizeof(GetRangeStruct) == 12, "get range layout");
static_assert(sizeof(GetStringStruct) == 24, "get string layout");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "process layout");
static_assert(sizeof(FFGLTextureStruct) == 20, "texture layout");
static_assert(sizeof(SetParameterElementValueStruct) == 16, "set element layout");
static_assert(sizeof(ParamEventStruct) == 16, "event layout");
static_assert(sizeof(GetParamEventsStruct) == 16, "events layout");
static_assert(sizeof(FxMemoryLine) == 48, "memory line layout");
