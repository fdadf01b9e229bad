// The stack walk over libdwfl (see stack_walk.h).
#include "platform/debug/stack_walk.h"

#include "platform/debug/crash_target.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform::debug {

// Walks a thread's stack from a saved register context and describes each frame libdwfl reports.
// walk_stack reports this process's modules, attaches callbacks that supply one thread, its
// registers and its memory, and has on_frame run frame by frame. on_frame names the function,
// works out the canonical frame address and has describe_parameters add the parameters, whose
// types come from describe_type and whose addresses are offsets from the frame base. Stack words
// reach the library through read_memory, while symbol_at opens a short session of its own.
bool read_memory(std::uint64_t address, void* out, std::size_t size)
{
    if (size == 0)
        return true;
    // With a crashed process attached, the address is one of that process, so reading it here
    // would fetch unrelated bytes.
    if (crashed_process_attached())
        return read_crashed_memory(address, out, size);
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    // Any result but the full count, an error's -1 included, is a failure.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

std::string function_name_of(const char* linkage_name)
{
    if (linkage_name == nullptr)
        return std::string();
    // A symbol table's version suffix ("__libc_start_main@@GLIBC_2.34") is no part of the name.
    std::string linkage = linkage_name;
    std::size_t at = linkage.find('@');
    // A name that begins with "@" is kept whole rather than cut to nothing.
    if (at != std::string::npos && at > 0)
        linkage.erase(at);
    int status = 0;
    char* demangled = abi::__cxa_demangle(linkage.c_str(), nullptr, nullptr, &status);
    // A plain C name such as main does not demangle and is returned as it stands, less any version
    // suffix.
    if (status != 0 || demangled == nullptr)
        return linkage;
    std::string name = demangled;
    std::free(demangled);
    // The parameter list starts at the first "(" outside template arguments.
    int angle = 0;
    // "ns::Box<void (*)(int)>::run(char)" becomes "ns::Box<void (*)(int)>::run": the parentheses
    // inside the angle brackets are passed over. "(anonymous namespace)", 21 characters long, is
    // part of the name and does not end it either.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++angle;
        else if (name[i] == '>')
            --angle;
        else if (name[i] == '(' && angle == 0 && i > 0 && name.compare(i, 21, "(anonymous namespace)") != 0)
            return name.substr(0, i);
    }
    return name;
}

namespace {

// The argument shared by the callbacks below. The library keeps only a pointer to it, so it must
// live until dwfl_end.
struct WalkState {
    CONTEXT context;
    pid_t tid;
    bool given = false;
};

// The library calls this until it returns 0. The one thread is handed out once and the flag is not
// reset, so a WalkState serves a single iteration. What is stored in thread_arg is what
// set_initial_registers receives.
pid_t next_thread(Dwfl*, void* arg, void** thread_arg)
{
    auto* state = static_cast<WalkState*>(arg);
    if (state->given)
        return 0;
    state->given = true;
    *thread_arg = state;
    return state->tid;
}

bool memory_read(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void*)
{
    return read_memory(address, result, sizeof *result);
}

bool set_initial_registers(Dwfl_Thread* thread, void* arg)
{
    const CONTEXT& c = static_cast<WalkState*>(arg)->context;
    // DWARF register numbers of x86-64: rax rdx rcx rbx rsi rdi rbp rsp r8-r15 rip.
    const Dwarf_Word regs[17] = {c.Rax, c.Rdx, c.Rcx, c.Rbx, c.Rsi, c.Rdi, c.Rbp, c.Rsp, c.R8,
                                 c.R9,  c.R10, c.R11, c.R12, c.R13, c.R14, c.R15, c.Rip};
    // The array index is the DWARF register number, so the order of the list is fixed; index 16 is
    // the return address column, which holds the pc of the first frame.
    return dwfl_thread_state_registers(thread, 0, 17, regs);
}

// The second slot, a lookup of a thread by its id, is null, so the library finds the thread by
// iterating with next_thread. The last two are detach hooks, and there is nothing to release.
const Dwfl_Thread_Callbacks kCallbacks = {next_thread, nullptr, memory_read, set_initial_registers, nullptr, nullptr};

// The integrating lookup also follows a definition back to its declaration or abstract origin,
// where the type may be recorded. False means there is no type, which describe_type reads as void.
bool type_of(Dwarf_Die* die, Dwarf_Die* out)
{
    Dwarf_Attribute attribute;
    return dwarf_attr_integrate(die, DW_AT_type, &attribute) && dwarf_formref_die(&attribute, out);
}

std::string qualified_name(Dwarf_Die* die)
{
    const char* own = dwarf_diename(die);
    std::string name = own ? own : "";
    Dwarf_Die* scopes = nullptr;
    int n = dwarf_getscopes_die(die, &scopes);
    // Entry 0 is the type itself and the scopes follow from the inside out, so each is put in
    // front: "Vector3", "math::Vector3", "oxlin::math::Vector3".
    for (int i = 1; i < n; ++i) {
        int tag = dwarf_tag(&scopes[i]);
        if (tag != DW_TAG_namespace && tag != DW_TAG_structure_type && tag != DW_TAG_class_type &&
            tag != DW_TAG_union_type)
            continue;
        const char* scope = dwarf_diename(&scopes[i]);
        name = std::string(scope ? scope : "(anonymous namespace)") + "::" + name;
    }
    // libdw allocates the array with malloc and leaves it to the caller; if the lookup failed the
    // pointer is still null.
    std::free(scopes);
    return name;
}

int basic_code(Dwarf_Die* die, int size)
{
    const char* raw = dwarf_diename(die);
    std::string name = raw ? raw : "";
    // Tested before the encoding, by which wchar_t would pass for an ordinary integer.
    if (name == "wchar_t")
        return bt_wchar;
    Dwarf_Attribute attribute;
    // Stays 0 when the attribute is missing, which leads to the default case.
    Dwarf_Word encoding = 0;
    if (dwarf_attr(die, DW_AT_encoding, &attribute))
        dwarf_formudata(&attribute, &encoding);
    // Size separates types of one encoding: a signed type of 4 bytes is bt_int and one of 8 is
    // bt_long, while a 2-byte short or a 16-byte long double has no code.
    switch (encoding) {
    case DW_ATE_boolean:
        return bt_bool;
    case DW_ATE_float:
        return (size == 4 || size == 8) ? bt_float : bt_unknown;
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char:
        return size == 1 ? bt_char : bt_unknown;
    case DW_ATE_signed:
        return size == 4 ? bt_int : size == 8 ? bt_long : size == 1 ? bt_char : bt_unknown;
    case DW_ATE_unsigned:
        return size == 4 ? bt_uint : size == 8 ? bt_ulong : size == 1 ? bt_char : bt_unknown;
    default:
        return bt_unknown;
    }
}

// Follows the chain of type entries to the first that is neither a qualifier, a typedef nor a
// pointer. For "const char* const*" it passes pointer, const, pointer, const and ends at char:
// depth 2, bt_char, size 1.
TypeDescription describe_type(Dwarf_Die* start)
{
    TypeDescription d;
    Dwarf_Die die = *start;
    // The bound ends the walk on circular debug information; the kind is then still none.
    for (int guard = 0; guard < 64; ++guard) {
        int tag = dwarf_tag(&die);
        if (tag == DW_TAG_typedef || tag == DW_TAG_const_type || tag == DW_TAG_volatile_type ||
            tag == DW_TAG_restrict_type) {
            Dwarf_Die next;
            if (!type_of(&die, &next)) {
                d.kind = TypeDescription::Kind::basic; // const void
                d.basic_type = bt_void;
                return d;
            }
            die = next;
            continue;
        }
        if (tag == DW_TAG_pointer_type) {
            ++d.pointer_depth;
            Dwarf_Die next;
            if (!type_of(&die, &next)) {
                d.kind = TypeDescription::Kind::basic; // void*
                d.basic_type = bt_void;
                return d;
            }
            die = next;
            continue;
        }
        // The size is negative when the entry has none, as for a type that is only declared.
        int size = dwarf_bytesize(&die);
        d.size = size < 0 ? 0 : size;
        if (tag == DW_TAG_base_type) {
            d.kind = TypeDescription::Kind::basic;
            d.basic_type = basic_code(&die, d.size);
        } else if (tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type) {
            d.kind = TypeDescription::Kind::user;
            d.full_name = qualified_name(&die);
        }
        // Any other tag, a reference included, leaves the kind at none but keeps the depth and
        // size found.
        return d;
    }
    return d;
}

// The value of a one-operation location or CFA rule in terms of this frame's registers.
bool evaluate_simple(const Dwarf_Op* ops, std::size_t count, Dwfl_Frame* frame, Dwarf_Addr cfa, bool have_cfa,
                     Dwarf_Addr* out)
{
    // Longer expressions are not evaluated; the caller treats the value as unknown.
    if (count != 1)
        return false;
    const Dwarf_Op& op = ops[0];
    if (op.atom == DW_OP_call_frame_cfa) {
        *out = cfa;
        // The output is written even without a known CFA, so callers must go by the result.
        return have_cfa;
    }
    unsigned reg = 0;
    // The breg operations carry the register in the opcode and the offset in number; bregx has the
    // register in number and the offset in number2. With register 7 (rsp) at 0x7000 and offset 16
    // the result is 0x7010.
    if (op.atom >= DW_OP_breg0 && op.atom <= DW_OP_breg31)
        reg = op.atom - DW_OP_breg0;
    else if (op.atom == DW_OP_bregx)
        reg = static_cast<unsigned>(op.number);
    else
        return false;
    Dwarf_Word value = 0;
    if (dwfl_frame_reg(frame, reg, &value) != 0)
        return false;
    // Offsets are signed: -16 becomes a huge unsigned number, and the wrapping addition still
    // subtracts 16.
    auto offset = static_cast<Dwarf_Sword>(op.atom == DW_OP_bregx ? op.number2 : op.number);
    *out = value + static_cast<Dwarf_Addr>(offset);
    return true;
}

// Tries the call-frame table of the DWARF data first, then .eh_frame, also when the first has an
// entry whose rule is not a simple one. Each table has its own bias, which turns the process
// address into one of the module's file.
bool frame_cfa(Dwfl_Module* module, Dwarf_Addr pc, Dwfl_Frame* state, Dwarf_Addr* cfa)
{
    for (int pass = 0; pass < 2; ++pass) {
        Dwarf_Addr bias = 0;
        Dwarf_CFI* cfi = pass == 0 ? dwfl_module_dwarf_cfi(module, &bias) : dwfl_module_eh_cfi(module, &bias);
        if (cfi == nullptr)
            continue;
        Dwarf_Frame* frame = nullptr;
        if (dwarf_cfi_addrframe(cfi, pc - bias, &frame) != 0)
            continue;
        Dwarf_Op* ops = nullptr;
        size_t count = 0;
        // No CFA is passed in, since the rule that defines it cannot refer to it. The operations
        // may point into frame, so they are evaluated before it is freed.
        bool ok = dwarf_frame_cfa(frame, &ops, &count) == 0 && evaluate_simple(ops, count, state, 0, false, cfa);
        std::free(frame);
        if (ok)
            return true;
    }
    return false;
}

struct FrameWalk {
    Dwfl* dwfl;
    std::vector<Frame>* frames;
    int max_frames;
};

void describe_parameters(Dwfl_Module* module, Dwarf_Addr pc, Dwfl_Frame* state, Frame& frame)
{
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = dwfl_module_addrdie(module, pc, &bias);
    if (cu == nullptr)
        return;
    Dwarf_Die* scopes = nullptr;
    int n = dwarf_getscopes(cu, pc - bias, &scopes);
    Dwarf_Die function;
    bool found = false;
    // Scopes come innermost first, so lexical blocks are passed over until the nearest function.
    // Its entry is copied because the array is freed before it is used.
    for (int i = 0; i < n && !found; ++i)
        if (dwarf_tag(&scopes[i]) == DW_TAG_subprogram) {
            function = scopes[i];
            found = true;
        }
    std::free(scopes);
    if (!found)
        return;

    // Needed before the frame base, which is often defined as the CFA itself.
    Dwarf_Addr cfa = 0;
    bool have_cfa = frame_cfa(module, pc, state, &cfa);
    Dwarf_Addr frame_base = 0;
    bool have_base = false;
    Dwarf_Attribute attribute;
    if (dwarf_attr_integrate(&function, DW_AT_frame_base, &attribute)) {
        Dwarf_Op* ops = nullptr;
        size_t count = 0;
        if (dwarf_getlocation_addr(&attribute, pc - bias, &ops, &count, 1) == 1)
            have_base = evaluate_simple(ops, count, state, cfa, have_cfa, &frame_base);
    }

    Dwarf_Die child;
    if (dwarf_child(&function, &child) != 0)
        return;
    do {
        if (dwarf_tag(&child) != DW_TAG_formal_parameter)
            continue;
        Parameter p;
        const char* name = dwarf_diename(&child);
        p.name = name ? name : "";
        Dwarf_Die type;
        if (type_of(&child, &type))
            p.type = describe_type(&type);
        Dwarf_Attribute location;
        // A parameter held in a register, or described by anything but one frame-base offset,
        // stays in the list without an address.
        if (have_base && dwarf_attr_integrate(&child, DW_AT_location, &location)) {
            Dwarf_Op* ops = nullptr;
            size_t count = 0;
            if (dwarf_getlocation_addr(&location, pc - bias, &ops, &count, 1) == 1 && count == 1 &&
                ops[0].atom == DW_OP_fbreg) {
                p.located = true;
                // With a frame base of 0x7ffc1000 and an offset of -20 the value lies at
                // 0x7ffc0fec.
                p.address = frame_base + static_cast<Dwarf_Addr>(static_cast<Dwarf_Sword>(ops[0].number));
            }
        }
        frame.parameters.push_back(std::move(p));
    } while (dwarf_siblingof(&child, &child) == 0);
}

int on_frame(Dwfl_Frame* state, void* arg)
{
    auto* walk = static_cast<FrameWalk*>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    // Ends the walk; the frames already collected are kept.
    if (!dwfl_frame_pc(state, &pc, &activation))
        return DWARF_CB_ABORT;
    Frame frame;
    // The frame keeps the address as reported. The step back below matters when a call is a
    // function's last instruction, as the return address then belongs to whatever follows.
    frame.pc = pc;
    // A return address points after the call: look up the call itself.
    Dwarf_Addr lookup = activation ? pc : pc - 1;
    Dwfl_Module* module = dwfl_addrmodule(walk->dwfl, lookup);
    if (module) {
        const char* name = dwfl_module_addrname(module, lookup);
        if (name) {
            frame.has_symbol = true;
            frame.function = function_name_of(name);
        }
        Dwarf_Addr cfa = 0;
        if (frame_cfa(module, lookup, state, &cfa))
            frame.cfa = cfa;
        describe_parameters(module, lookup, state, frame);
    }
    walk->frames->push_back(std::move(frame));
    // Counted after the push: with a limit of 2 the second frame is stored and then ends the walk.
    return static_cast<int>(walk->frames->size()) >= walk->max_frames ? DWARF_CB_ABORT : DWARF_CB_OK;
}

} // namespace

namespace {
// Null leaves the library its default search path for separate debug files.
char* debuginfo_path = nullptr;
const Dwfl_Callbacks kProcCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                       &debuginfo_path};
} // namespace

bool symbol_at(std::uint64_t address, std::string& linkage_name, std::uint64_t& displacement)
{
    Dwfl* dwfl = dwfl_begin(&kProcCallbacks);
    if (dwfl == nullptr)
        return false;
    bool found = false;
    dwfl_report_begin(dwfl);
    if (dwfl_linux_proc_report(dwfl, getpid()) == 0 && dwfl_report_end(dwfl, nullptr, nullptr) == 0) {
        if (Dwfl_Module* module = dwfl_addrmodule(dwfl, address)) {
            GElf_Off offset = 0;
            GElf_Sym symbol;
            const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
            if (name) {
                // The name belongs to the module's data, so it is copied before dwfl_end releases
                // that. It stays mangled, unlike the result of function_name_of.
                linkage_name = name;
                std::size_t at = linkage_name.find('@');
                if (at != std::string::npos && at > 0)
                    linkage_name.erase(at);
                // For an address 0x401234 in a function that starts at 0x401200 this is 0x34.
                displacement = offset;
                found = true;
            }
        }
    }
    dwfl_end(dwfl);
    return found;
}

std::vector<Frame> walk_stack(const CONTEXT& context, int max_frames)
{
    std::vector<Frame> frames;
    Dwfl* dwfl = dwfl_begin(&kProcCallbacks);
    if (dwfl == nullptr)
        return frames;
    WalkState state;
    state.context = context;
    state.tid = getpid(); // the thread id only names the thread to the library; the registers are ours
    dwfl_report_begin(dwfl);
    // The result is kept for later so that the report is closed in either case.
    bool reported = dwfl_linux_proc_report(dwfl, getpid()) == 0;
    dwfl_report_end(dwfl, nullptr, nullptr);
    // The null ELF handle lets the library take the architecture from the reported modules, so
    // they must be reported first.
    if (reported && dwfl_attach_state(dwfl, nullptr, getpid(), &kCallbacks, &state)) {
        FrameWalk walk{dwfl, &frames, max_frames};
        // The result is not used: it is nonzero also when on_frame stops at the limit, and the
        // frames gathered count either way.
        dwfl_getthread_frames(dwfl, state.tid, on_frame, &walk);
    }
    dwfl_end(dwfl);
    return frames;
}

} // namespace platform::debug
