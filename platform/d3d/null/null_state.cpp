// The recording backend's shared state: configuration, call log, injected failures, scripts and census.
#include <cstring>
#include <deque>

#include "platform/d3d/backend.h"
#include "platform/d3d/null/null_d3d.h"

namespace platform::d3d::null {

namespace {

// Holds the process-wide state behind the recording backend and the test functions that steer it.
// Tests set a configuration, queue failures and scripted answers, and later read back the call log
// and the counts of live objects. On the other side, record appends a call to the log and picks
// its result from the queued failures, the next_ functions hand out scripted answers, and Object
// keeps ids and the census up to date. The state and its lock are created on first use and never
// destroyed.
struct Injection {
    std::string method;
    // Matching calls left until the failure, counting the failing one. It stays at 1 or more while
    // queued, since fail_call takes nothing lower and record erases an entry that reaches 0.
    int remaining;
    HRESULT result;
};

struct State {
    testing::Config config = testing::default_config();
    std::vector<testing::Call> calls;
    std::vector<Injection> injections;
    std::deque<HRESULT> present_script;
    std::deque<HRESULT> cooperative_script;
    // Counts live objects by kind and pool. An entry that falls to 0 stays in the map.
    std::map<std::pair<Kind, D3DPOOL>, int> census;
    // Starts at 1 because object_id uses 0 for no object.
    unsigned next_id = 1;
};

State& state()
{
    static State* s = new State; // outlives objects released by static destructors
    return *s;
}

class NullBackend final : public Backend {
public:
    const char* name() const override { return "null"; }
    IDirect3D9* create_direct3d() override
    {
        Guard guard(lock());
        // Null is how Direct3DCreate9 reports failure, so this plays a machine without Direct3D.
        if (!state().config.available)
            return nullptr;
        // The object gets its own copy of the configuration, so a later configure or reset does
        // not reach it.
        return new NullDirect3D(state().config);
    }
};

} // namespace

// One lock serves the whole backend and must stay reentrant: NullSurface::GetDevice holds it while
// calling its texture's GetDevice, which takes it again.
DeviceLock& lock()
{
    // Never deleted, like the state, because object destructors still take it during static
    // destruction.
    static DeviceLock* m = new DeviceLock;
    return *m;
}

// Uncounted objects also take an id, so a texture's level surfaces use up numbers between one
// counted object and the next.
Object::Object(Kind kind, D3DPOOL pool, bool counted) : kind_(kind), pool_(pool), counted_(counted)
{
    Guard guard(lock());
    id_ = state().next_id++;
    if (counted_)
        ++state().census[{kind_, pool_}];
}

Object::~Object()
{
    Guard guard(lock());
    // Finds the entry by the same kind and pool as the constructor did, so neither may change
    // during the object's life.
    if (counted_)
        --state().census[{kind_, pool_}];
}

// ---- call texts -------------------------------------------------------------------------------------------------

std::string arg_text(const void* pointer) { return pointer ? "ptr" : "null"; }

std::string arg_text(IUnknown* object)
{
    if (!object)
        return "null";
    // The id stands in for the address, which would differ from run to run. An object that is not
    // this backend's prints as #0.
    return "#" + std::to_string(testing::object_id(object));
}

std::string arg_text(const RECT* r)
{
    if (!r)
        return "null";
    return "{" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " + std::to_string(r->right) + ", " +
           std::to_string(r->bottom) + "}";
}

std::string arg_text(const D3DRECT* r)
{
    if (!r)
        return "null";
    return "{" + std::to_string(r->x1) + ", " + std::to_string(r->y1) + ", " + std::to_string(r->x2) + ", " +
           std::to_string(r->y2) + "}";
}

std::string arg_text(const POINT* p)
{
    if (!p)
        return "null";
    return "{" + std::to_string(p->x) + ", " + std::to_string(p->y) + "}";
}

std::string arg_text(double value)
{
    char text[32];
    // Six significant digits hide the noise of widening a float: 0.1f prints as 0.1 and 1.0 as 1.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string arg_text(float value) { return arg_text(static_cast<double>(value)); }

std::string arg_text(const D3DVIEWPORT9* v)
{
    if (!v)
        return "null";
    return "{" + std::to_string(v->X) + ", " + std::to_string(v->Y) + ", " + std::to_string(v->Width) + ", " +
           std::to_string(v->Height) + ", " + arg_text(v->MinZ) + ", " + arg_text(v->MaxZ) + "}";
}

// Logs the call before looking for a failure, so failed calls appear in the log too. Every queued
// failure for this method counts down, not just the first: entries set for calls 1 and 2 fail both
// calls in turn. If several come due on one call, the earliest queued gives the result and all of
// them are removed.
HRESULT record(const char* method, std::string arguments)
{
    Guard guard(lock());
    State& s = state();
    testing::Call call;
    call.method = method;
    call.text = std::string(method) + "(" + arguments + ")";
    s.calls.push_back(std::move(call));
    HRESULT result = D3D_OK;
    bool answered = false;
    for (auto it = s.injections.begin(); it != s.injections.end();) {
        // The name is compared first, so calls of other methods do not count down this entry.
        if (it->method == method && --it->remaining == 0) {
            if (!answered)
                result = it->result;
            answered = true;
            it = s.injections.erase(it);
        } else {
            ++it;
        }
    }
    return result;
}

// Needs at least one logged call. The reference lasts only until the log grows or is cleared, so
// fill in the entry before anything else is recorded.
testing::Call& last_call() { return state().calls.back(); }

// Takes the next scripted answer off the queue. False means the script has run out; result is then
// left unchanged and the caller decides.
bool next_present_answer(HRESULT& result)
{
    Guard guard(lock());
    auto& script = state().present_script;
    if (script.empty())
        return false;
    result = script.front();
    script.pop_front();
    return true;
}

bool next_cooperative_answer(HRESULT& result)
{
    Guard guard(lock());
    auto& script = state().cooperative_script;
    if (script.empty())
        return false;
    result = script.front();
    script.pop_front();
    return true;
}

} // namespace platform::d3d::null

namespace platform::d3d {

Backend& null_backend()
{
    static null::NullBackend* backend = new null::NullBackend;
    return *backend;
}

} // namespace platform::d3d

namespace platform::d3d::testing {

using null::Guard;
using null::lock;
using null::state;

// The capabilities are the same for HAL and REF apart from the type recorded in them.
D3DCAPS9 default_caps(D3DDEVTYPE type, UINT adapter)
{
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.AdapterOrdinal = adapter;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    // CreateDevice reads these two bits: without the first it accepts software processing only,
    // without the second no pure device.
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    // Set without the conditional flag, this tells callers that texture sides must be powers of
    // two.
    caps.TextureCaps = D3DPTEXTURECAPS_POW2;
    caps.MaxTextureWidth = 2048;
    caps.MaxTextureHeight = 2048;
    caps.MaxTextureAspectRatio = 0;
    caps.MaxAnisotropy = 1;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.NumberOfAdaptersInGroup = 1;
    caps.MasterAdapterOrdinal = adapter;
    caps.NumSimultaneousRTs = 1;
    caps.StretchRectFilterCaps = 0;
    return caps;
}

// The DXT formats, D3DFMT_D32F_LOCKABLE and D3DFMT_D24FS8 are left out, so the format checks
// refuse them unless a test adds them to its configuration.
std::vector<D3DFORMAT> default_formats()
{
    return {D3DFMT_R8G8B8,       D3DFMT_A8R8G8B8,    D3DFMT_X8R8G8B8,    D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
            D3DFMT_A1R5G5B5,     D3DFMT_A4R4G4B4,    D3DFMT_R3G3B2,      D3DFMT_A8,       D3DFMT_A8R3G3B2,
            D3DFMT_X4R4G4B4,     D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10, D3DFMT_G16R16,   D3DFMT_A8P8,
            D3DFMT_P8,           D3DFMT_L8,          D3DFMT_A8L8,        D3DFMT_A4L4,     D3DFMT_V8U8,
            D3DFMT_Q8W8V8U8,     D3DFMT_V16U16,      D3DFMT_L6V5U5,      D3DFMT_X8L8V8U8, D3DFMT_A2W10V10U10,
            D3DFMT_UYVY,         D3DFMT_YUY2,        D3DFMT_VERTEXDATA,  D3DFMT_INDEX16,  D3DFMT_INDEX32,
            D3DFMT_D16_LOCKABLE, D3DFMT_D32,         D3DFMT_D15S1,       D3DFMT_D24S8,    D3DFMT_D16,
            D3DFMT_D24X8,        D3DFMT_D24X4S4};
}

AdapterConfig default_adapter(UINT adapter)
{
    AdapterConfig a;
    std::strcpy(a.identifier.Driver, "null");
    std::strcpy(a.identifier.Description, "Null Direct3D adapter");
    std::strcpy(a.identifier.DeviceName, "\\\\.\\DISPLAY1");
    a.identifier.DriverVersion.QuadPart = 0x0009000000000001LL;
    a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Gives six modes, grouped by format: three sizes in D3DFMT_X8R8G8B8, then the same three in
    // D3DFMT_R5G6B5.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
            a.modes.push_back({w, h, 60, format});
    a.hal.caps = default_caps(D3DDEVTYPE_HAL, adapter);
    a.hal.formats = default_formats();
    a.hal.multisample_types = {D3DMULTISAMPLE_NONE};
    // REF copies everything from HAL, then gets its own caps because they name the device type.
    a.ref = a.hal;
    a.ref.caps = default_caps(D3DDEVTYPE_REF, adapter);
    return a;
}

Config default_config()
{
    Config c;
    c.adapters.push_back(default_adapter(0));
    return c;
}

// Replaces the whole configuration. Direct3D objects that already exist keep their copies, so call
// this before creating the one under test.
void configure(const Config& config)
{
    Guard guard(lock());
    state().config = config;
}

// This refers to the stored configuration itself, so a later configure or reset changes what the
// caller sees.
const Config& configuration() { return state().config; }

// Returns settings, log, failures and scripts to their starting values. The census and the next id
// are kept: objects still alive will decrement their counts when destroyed, and restarting the ids
// would give two live objects the same one.
void reset()
{
    Guard guard(lock());
    auto& s = state();
    s.config = default_config();
    s.calls.clear();
    s.injections.clear();
    s.present_script.clear();
    s.cooperative_script.clear();
}

std::vector<Call> calls()
{
    Guard guard(lock());
    return state().calls;
}

// An empty method name selects every call; the texts come in call order.
std::vector<std::string> call_texts(const std::string& method)
{
    Guard guard(lock());
    std::vector<std::string> texts;
    for (const Call& c : state().calls)
        if (method.empty() || c.method == method)
            texts.push_back(c.text);
    return texts;
}

void clear_calls()
{
    Guard guard(lock());
    state().calls.clear();
}

// Counting starts from now: nth 1 fails the next call of the method, nth 3 lets two through first.
// The failure happens once, and an nth below 1 is ignored.
void fail_call(const std::string& method, int nth, HRESULT result)
{
    Guard guard(lock());
    if (nth >= 1)
        state().injections.push_back({method, nth, result});
}

// Replaces whatever is left of the earlier script rather than adding to it; an empty list ends
// scripting.
void script_present(std::vector<HRESULT> results)
{
    Guard guard(lock());
    state().present_script.assign(results.begin(), results.end());
}

void script_cooperative_level(std::vector<HRESULT> results)
{
    Guard guard(lock());
    state().cooperative_script.assign(results.begin(), results.end());
}

// Sums over the pools, since the census keeps a separate count for each.
int live(Kind kind)
{
    Guard guard(lock());
    int n = 0;
    for (const auto& [key, count] : state().census)
        if (key.first == kind)
            n += count;
    return n;
}

int live(Kind kind, D3DPOOL pool)
{
    Guard guard(lock());
    // Uses find rather than the index operator, so asking about a pair that never occurred adds no
    // entry.
    auto it = state().census.find({kind, pool});
    return it == state().census.end() ? 0 : it->second;
}

unsigned object_id(IUnknown* object)
{
    if (!object)
        return 0;
    // The cast goes sideways from the COM interface to Object, which needs run-time type
    // information; it gives null, and so id 0, for objects of another implementation.
    const auto* o = dynamic_cast<const null::Object*>(object);
    return o ? o->id() : 0;
}

} // namespace platform::d3d::testing
