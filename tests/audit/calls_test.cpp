// How the built modules meet the host's calls: every routine, callback, mouse
// function, gauge callback, module entry and library entry that the host
// calls removes its own arguments from the stack (__stdcall), and the library
// entry returns 1 for every reason (each function is called through a thunk
// that pushes the arguments by hand and measures the stack afterwards, so a
// wrong convention shows as a number instead of as a crash); the 700 routines
// pass the root, handle and phase on; and every service call reads the
// services table's address from the import table afresh.
#include <windows.h>

#include <cstring>
#include <filesystem>

#include "module_builds.h"
#include "record_audit.h"

namespace audit {
namespace {

struct CallResult {
    uint32_t bytes_removed; // argument bytes the callee took off the stack
    uint32_t eax;           // the integer result
};

// The body of measured_call: pushes the argument words, the last first so
// that the first lies lowest, calls the function and measures how far the
// stack moved back up; `after_call` runs right after the call.
#define AUDIT_MEASURED_CALL(after_call)                                                                              \
    asm volatile("movl %%esp, %%esi\n\t"                                                                             \
                 "1:\n\t"                                                                                            \
                 "testl %%ecx, %%ecx\n\t"                                                                            \
                 "jz 2f\n\t"                                                                                         \
                 "pushl -4(%%edx,%%ecx,4)\n\t"                                                                       \
                 "decl %%ecx\n\t"                                                                                    \
                 "jmp 1b\n\t"                                                                                        \
                 "2:\n\t"                                                                                            \
                 "movl %%esp, %%edi\n\t"                                                                             \
                 "call *%%ebx\n\t" after_call "movl %%eax, %%ecx\n\t"                                                \
                 "movl %%esp, %%eax\n\t"                                                                             \
                 "subl %%edi, %%eax\n\t"                                                                             \
                 "movl %%esi, %%esp\n\t"                                                                             \
                 : "=a"(removed), "+c"(ecx), "+d"(words)                                                             \
                 : "b"(function)                                                                                     \
                 : "esi", "edi", "memory", "cc")

// Calls `function` with `args` as its stack arguments. For a function that
// returns a FLOAT64, `pop_float` takes its x87 result off. Not inlined, so
// that no floating-point value of the caller is live across the call.
__attribute__((noinline)) CallResult measured_call(const void* function, std::vector<uint32_t> args,
                                                  bool pop_float = false) {
    uint32_t removed = 0;
    uint32_t ecx = static_cast<uint32_t>(args.size());
    const uint32_t* words = args.data();
    if (pop_float)
        AUDIT_MEASURED_CALL("fstp %%st(0)\n\t");
    else
        AUDIT_MEASURED_CALL("");
    return {removed, ecx};
}

uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
const void* fn(auto function) { return reinterpret_cast<const void*>(function); }

// Argument words of a FLOAT64, low word first.
std::vector<uint32_t> float_args(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

// Every build of the four modules.
std::vector<gauge_test::ModuleBuild> module_builds() {
    std::vector<gauge_test::ModuleBuild> builds;
    for (const char* name : {"Dravon", "Brenlow", "Quellan", "Vostrel"})
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(name)) builds.push_back(build);
    return builds;
}

struct Measured {
    const char* function;
    CallResult result;
    uint32_t expected_bytes;
};

class CallingConvention : public ::testing::TestWithParam<gauge_test::ModuleBuild> {
protected:
    void SetUp() override {
        std::string error;
        module = bench::Module::load(GetParam().path, error);
        ASSERT_TRUE(module) << error;
        host.attach(*module);
        host.record_calls(true);
        gauge = module->gauge();
    }

    void expect_all(const std::vector<Measured>& measured) {
        for (const Measured& m : measured)
            EXPECT_EQ(m.result.bytes_removed, m.expected_bytes)
                << m.function << " removed " << m.result.bytes_removed << " argument bytes instead of "
                << m.expected_bytes;
        EXPECT_EQ(host.take_faults(), std::vector<std::string>{});
    }

    const MOUSERECT* installed_mouse_table() {
        for (const bench::ServiceCall& call : host.calls())
            if (!call.into_module && call.service == "mouse_list_install")
                return reinterpret_cast<const MOUSERECT*>(static_cast<uintptr_t>(call.args[0]));
        return gauge->mouse_rect;
    }

    // The mouse functions of the table's children, in table order.
    std::vector<const void*> mouse_functions() {
        std::vector<const void*> found;
        for (const MOUSERECT* r = installed_mouse_table(); r != nullptr && r->rect_type != MOUSE_RECT_EOL; ++r)
            if (r->mouse_function != nullptr) found.push_back(fn(r->mouse_function));
        return found;
    }

    bench::Host host;
    std::unique_ptr<bench::Module> module;
    GAUGEHDR* gauge = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Modules, CallingConvention, ::testing::ValuesIn(module_builds()),
                         gauge_test::module_build_name);

TEST_P(CallingConvention, EveryFunctionTheHostCallsRemovesItsOwnArguments) {
    const bool version_700 = gauge->gauge_header_version == 700;
    const uint32_t header = word(gauge);
    std::vector<Measured> m;
    auto call = [&](const char* name, auto function, std::vector<uint32_t> args, uint32_t bytes, bool pop = false) {
        m.push_back({name, measured_call(fn(function), std::move(args), pop), bytes});
    };
    call("module_init", module->linkage()->module_init, {}, 0);
    call("module_deinit", module->linkage()->module_deinit, {}, 0);
    if (version_700) call("gauge_callback(2)", gauge->gauge_callback, {header, 2, 0}, 12);
    call("query_routine", gauge->query_routine, {}, 0);
    call("install_routine", gauge->install_routine, {word(module->handle())}, 4);
    call("initialize_routine", gauge->initialize_routine, {}, 0);
    if (version_700) call("gauge_callback(6)", gauge->gauge_callback, {header, 6, 0}, 12);
    call("update_routine", gauge->update_routine, {}, 0);
    call("generate_routine", gauge->generate_routine, {7}, 4);
    call("draw_routine", gauge->draw_routine, {}, 0);

    // The mouse functions, then the callbacks of the root's children (the
    // only elements with callbacks).
    PIXPOINT point{10, 10};
    for (const void* mouse_function : mouse_functions())
        call("a mouse function", mouse_function, {word(&point), MOUSE_LEFTSINGLE}, 8);
    ELEMENT_HEADER* root = gauge_root(*gauge);
    for (ELEMENT_HEADER** list = root->next_list; list != nullptr && *list != nullptr; ++list) {
        ELEMENT_HEADER* e = *list;
        if (e->element_type == ELEMENT_TYPE_ICON) {
            auto* icon = reinterpret_cast<ELEMENT_ICON*>(e);
            if (icon->callback != nullptr)
                call("an icon callback", icon->callback, {word(&icon->source_var)}, 4, true);
        } else if (e->element_type == ELEMENT_TYPE_SLIDER) {
            auto* slider = reinterpret_cast<ELEMENT_SLIDER*>(e);
            call("a slider callback", slider->callback_y, {word(&slider->source_var_y)}, 4, true);
        } else if (e->element_type == ELEMENT_TYPE_STRING) {
            call("a string callback", reinterpret_cast<ELEMENT_STRING*>(e)->callback, float_args(123.0), 8, true);
        }
    }

    if (version_700) {
        call("gauge_callback(3)", gauge->gauge_callback, {header, 3, 0}, 12);
        call("gauge_callback(12)", gauge->gauge_callback, {header, 12, 0}, 12);
    }
    call("kill_routine", gauge->kill_routine, {}, 0);
    expect_all(m);
}

// The library entry, called by hand on a private copy of the module for the
// reasons after process attach (which LoadLibrary itself is), so that no
// other test shares the module whose run time the detach shuts down.
TEST_P(CallingConvention, LibraryEntryReturnsOneForEveryReason) {
    const std::filesystem::path original = std::filesystem::absolute(GetParam().path);
    const std::string copy_name =
        "audit_entry_copy_" + gauge_test::label(GetParam()) + "_" + std::to_string(GetCurrentProcessId()) + ".gau";
    const std::filesystem::path copy = std::filesystem::path(GAUGE_TEST_MODULE_DIR) / copy_name;
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    SetDllDirectoryA(original.parent_path().string().c_str()); // Audrel.dll for the sound gauge
    HMODULE handle = LoadLibraryA(copy.string().c_str());
    SetDllDirectoryA(nullptr);
    ASSERT_NE(handle, nullptr) << "process attach did not return 1";
    std::string error;
    auto image = bench::pe::parse_mapped(handle, copy.string(), error);
    ASSERT_TRUE(image) << error;
    const void* entry = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(handle) + image->entry_point_rva);
    for (uint32_t reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        SCOPED_TRACE("reason " + std::to_string(reason));
        CallResult result = measured_call(entry, {word(handle), reason, 0});
        EXPECT_EQ(result.eax, 1u);
        EXPECT_EQ(result.bytes_removed, 12u);
    }
    FreeLibrary(handle);
    std::filesystem::remove(copy);
}


// The version-700 routines find the root through the module record and hand
// it, and the install routine's resource handle and the generate routine's
// phase, on unchanged: one service call each.
TEST(Version700Routines, HandTheRootTheHandleAndThePhaseOnUnchanged) {
    bench::Host host;
    std::string error;
    auto module = bench::Module::load(VOSTREL_MODULE_PATH, error);
    ASSERT_TRUE(module) << error;
    host.attach(*module);
    GAUGEHDR* gauge = module->gauge("Ombrev");
    ASSERT_NE(gauge, nullptr);
    const uint32_t root = word(gauge_root(*gauge));
    bench::GaugeSession session(host, *module, gauge);
    host.record_calls(true);
    session.query();
    session.install();
    session.initialize();
    session.update();
    session.generate(0xDEADBEEF);
    session.draw();
    session.kill();
    using Call = std::pair<std::string, std::vector<uint32_t>>;
    std::vector<Call> element_calls;
    for (const bench::ServiceCall& call : host.calls())
        if (!call.into_module && call.service.rfind("element_list", 0) == 0)
            element_calls.push_back({std::string(call.service), {call.args.begin(), call.args.end()}});
    EXPECT_EQ(element_calls, (std::vector<Call>{
                                 {"element_list_query", {root}},
                                 {"element_list_install", {root, word(module->handle())}},
                                 {"element_list_initialize", {root}},
                                 {"element_list_update", {root}},
                                 {"element_list_generate", {root, 0xDEADBEEFu}},
                                 {"element_list_plot", {root}},
                                 {"element_list_kill", {root}},
                             }));
}


// A services table of the test's own whose used entries count their calls and
// forward them to the host's table.
struct CountingServices {
    static inline PANELS* host_table = nullptr;
    static inline int updates = 0, lookups = 0, events = 0;

    static int32_t GAUGE_CALL update(ELEMENT_HEADER* root) {
        ++updates;
        return host_table->element_list_update(root);
    }
    static int32_t GAUGE_CALL lookup(MODULE_VAR* var) {
        ++lookups;
        return host_table->lookup_var(var);
    }
    static int32_t GAUGE_CALL trigger(uint32_t event, uint32_t value) {
        ++events;
        return host_table->trigger_key_event(event, value);
    }
    static PANELS table(PANELS* host) {
        host_table = host;
        updates = lookups = events = 0;
        PANELS copy = *host;
        copy.element_list_update = update;
        copy.lookup_var = lookup;
        copy.trigger_key_event = trigger;
        return copy;
    }
};

class ServicesTableAddress : public CallingConvention {};

INSTANTIATE_TEST_SUITE_P(Modules, ServicesTableAddress, ::testing::ValuesIn(module_builds()),
                         gauge_test::module_build_name);

// A module reads the table's address from its import table at every call:
// a table put there after the gauge has run is the one the next calls use.
TEST_P(ServicesTableAddress, IsReadFromTheImportTableAtEveryCall) {
    bench::GaugeSession session(host, *module, gauge);
    session.start();
    session.frame();
    session.click(20, 20);
    PANELS counting = CountingServices::table(host.services());
    module->import_table()->panels.table = &counting;
    session.frame();
    session.click(20, 20);
    module->import_table()->panels.table = host.services();

    EXPECT_EQ(CountingServices::updates, 1);
    const std::string name = GetParam().module;
    if (name == "Brenlow") {
        EXPECT_EQ(CountingServices::events, 1) << "the lever's click";
    } else if (name == "Quellan") {
        EXPECT_EQ(CountingServices::lookups, 11) << "the IAS / MACH display and ten lamps";
    } else if (name == "Vostrel") {
        EXPECT_EQ(CountingServices::lookups, 16) << "sixteen trigger variables";
    }
}

} // namespace
} // namespace audit
