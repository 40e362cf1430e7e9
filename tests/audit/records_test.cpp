// Every word of every record of the four built modules, as the host finds
// them right after loading, against the tables of expected_records.cpp; and
// the import table once the host has filled it. Each module is audited in its
// release and its checked build.
#include <windows.h>

#include "audrel/audrel_control.h"
#include "expected_records.h"
#include "module_builds.h"

namespace audit {
namespace {

class RecordWords;

// One module build: its expected records, and how to make its gauge hand the
// host the records that Linkage does not lead to.
struct AuditedModule {
    std::string name; // "Dravon", "DravonChecked"
    std::string path;
    RecordTable (*records)();
    void (RecordWords::*check_handed_records)(RecordAudit& audit);
};

void PrintTo(const AuditedModule& m, std::ostream* out) { *out << m.name << " " << m.path; }

std::vector<AuditedModule> audited_modules();

const void* pointer(uint32_t word) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(word)); }

// Audrel's recording of sound calls, reached by ordinal in the Audrel.dll
// that the sound gauge bound.
struct AudrelRecorder {
    AudrelRecorder() {
        HMODULE audrel = GetModuleHandleA("Audrel.dll");
        find(audrel, 113, reset);
        find(audrel, 101, set_recording);
        find(audrel, 102, count);
        find(audrel, 103, call);
    }
    template <class Function>
    static void find(HMODULE audrel, int ordinal, Function& function) {
        void* address = reinterpret_cast<void*>(GetProcAddress(audrel, MAKEINTRESOURCEA(ordinal)));
        function = reinterpret_cast<Function>(address);
    }
    bool usable() const { return reset && set_recording && count && call; }
    void (__stdcall* reset)() = nullptr;
    void (__stdcall* set_recording)(int32_t) = nullptr;
    uint32_t (__stdcall* count)() = nullptr;
    int32_t (__stdcall* call)(uint32_t, AudrelCallRecord*) = nullptr;
};

class RecordWords : public ::testing::TestWithParam<AuditedModule> {
protected:
    void SetUp() override {
        std::string error;
        module = bench::Module::load(GetParam().path, error);
        ASSERT_TRUE(module) << error;
        snapshot = std::make_unique<Snapshot>(*module);
        host.attach(*module);
        host.record_calls(true);
        session = std::make_unique<bench::GaugeSession>(host, *module, module->gauge());
    }

    // The addresses that the module handed to service `name`, argument `index`.
    std::vector<const void*> arguments_of(const std::string& name, size_t index = 0) const {
        std::vector<const void*> found;
        for (const bench::ServiceCall& call : host.calls())
            if (!call.into_module && call.service == name && call.args.size() > index)
                found.push_back(pointer(call.args[index]));
        return found;
    }

public:
    // The 610 gauges hand their mouse table to mouse_list_install.
    template <const char* const* Table>
    void check_mouse_table(RecordAudit& audit) {
        session->start();
        std::vector<const void*> tables = arguments_of("mouse_list_install");
        ASSERT_EQ(tables.size(), 1u);
        audit.check(*Table, tables[0]);
    }

    // In airspeed mode the IAS / MACH display reads its variable during the
    // element update; ap_update then reads the ten lamp rows in the lamp
    // table's order; a click on the FD button reads its gate.
    void check_quellan_records(RecordAudit& audit) {
        check_mouse_table<&quellan_mouse_table>(audit);
        session->frame();
        session->click(50, 194);
        std::vector<const void*> looked_up = arguments_of("lookup_var");
        ASSERT_EQ(looked_up.size(), 12u);
        audit.check(quellan_ias_set_var, looked_up[0]);
        for (int row = 1; row <= 10; ++row) audit.check(quellan_lamp_var(row), looked_up[row]);
        audit.check(quellan_fd_gate_var, looked_up[11]);
    }

    // Install hands Audrel each slot's handle word, the slot's second word;
    // an update looks the sixteen trigger variables up in slot order.
    void check_vostrel_records(RecordAudit& audit) {
        AudrelRecorder audrel;
        ASSERT_TRUE(audrel.usable()) << "Audrel.dll lacks its recording ordinals";
        audrel.reset();
        audrel.set_recording(1);
        session->start();
        session->frame();
        audrel.set_recording(0);
        std::vector<const void*> slots;
        for (uint32_t i = 0; i < audrel.count(); ++i) {
            AudrelCallRecord call{};
            ASSERT_EQ(audrel.call(i, &call), 1);
            if (call.operation == AUDREL_OP_LOAD) slots.push_back(pointer(call.handle_word_address - 4));
        }
        ASSERT_EQ(slots.size(), 16u);
        std::vector<const void*> looked_up = arguments_of("lookup_var");
        ASSERT_EQ(looked_up.size(), 16u);
        for (int slot = 1; slot <= 16; ++slot) {
            audit.check(vostrel_slot(slot), slots[slot - 1]);
            audit.check(vostrel_trigger_var(slot), looked_up[slot - 1]);
        }
    }

protected:
    bench::Host host;
    std::unique_ptr<bench::Module> module;
    std::unique_ptr<Snapshot> snapshot;
    std::unique_ptr<bench::GaugeSession> session;
};

std::vector<AuditedModule> audited_modules() {
    const auto dravon = &RecordWords::check_mouse_table<&dravon_mouse_table>;
    const auto brenlow = &RecordWords::check_mouse_table<&brenlow_mouse_table>;
    const auto quellan = &RecordWords::check_quellan_records;
    const auto vostrel = &RecordWords::check_vostrel_records;
    const struct {
        const char* module;
        RecordTable (*records)();
        void (RecordWords::*check_handed_records)(RecordAudit& audit);
    } tables[] = {
        {"Dravon", dravon_records, dravon},
        {"Brenlow", brenlow_records, brenlow},
        {"Quellan", quellan_records, quellan},
        {"Vostrel", vostrel_records, vostrel},
    };
    std::vector<AuditedModule> modules;
    for (const auto& table : tables)
        for (const gauge_test::ModuleBuild& build : gauge_test::builds_of(table.module))
            modules.push_back({gauge_test::label(build), build.path, table.records, table.check_handed_records});
    return modules;
}

INSTANTIATE_TEST_SUITE_P(Modules, RecordWords, ::testing::ValuesIn(audited_modules()),
                         [](const auto& info) { return info.param.name; });

// The records are read from the copy taken at load; running the gauge only
// shows where the records lie that the host does not reach from Linkage.
TEST_P(RecordWords, EveryRecordHoldsTheExpectedWords) {
    const RecordTable expected = GetParam().records();
    RecordAudit audit(*module, *snapshot, expected);
    audit.check("Linkage", module->linkage());
    audit.check("ImportTable", module->import_table());
    (this->*GetParam().check_handed_records)(audit);
    audit.expect_every_record_reached();
}

TEST_P(RecordWords, TheHostFillsOnlyThePanelsEntryOfTheImportTable) {
    const auto* words = reinterpret_cast<const uint32_t*>(module->import_table());
    EXPECT_EQ(words[0], 0x0Fu);
    EXPECT_EQ(pointer(words[1]), host.services());
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 0u);
}

} // namespace
} // namespace audit
