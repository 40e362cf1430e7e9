// The gauge's life in the host: import table, services table, the order of
// routines and services for both header versions, what install fills and
// kill clears, and the faults a session reports.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/host_image.h"
#include "host_test_support.h"

namespace host_test {
namespace {

TEST(ImportTable, HoldsTheServicesTableOnlyAfterAttach) {
    bench::Host host;
    auto module = load_test_module("Fixture610.gau");
    ASSERT_TRUE(module);
    const IMPORT_TABLE& table = *module->import_table();
    EXPECT_EQ(table.panels.id, 0x0Fu);
    EXPECT_EQ(table.panels.table, nullptr);
    EXPECT_EQ(table.end.id, 0u);
    EXPECT_EQ(table.end.table, nullptr);
    host.attach(*module);
    EXPECT_EQ(table.panels.id, 0x0Fu);
    EXPECT_EQ(table.panels.table, host.services());
    EXPECT_EQ(table.end.id, 0u);
    EXPECT_EQ(table.end.table, nullptr);
}

TEST(ImportTable, IsTakenBackWithTheTreesWhenTheHostGoes) {
    auto module = load_test_module("Fixture610.gau");
    ASSERT_TRUE(module);
    auto* root = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(gauge_root(*module->gauge()));
    {
        bench::Host host;
        host.attach(*module);
        host.services()->element_list_install(&root->header, module->handle()); // never killed
        ASSERT_NE(root->image_reference, nullptr);
    }
    EXPECT_EQ(root->image_reference, nullptr);
    EXPECT_EQ(module->import_table()->panels.table, nullptr);
}

// The module's own entries: init once attached, deinit before the module is
// unloaded, after its gauge's kill; both again for a host that reloads it;
// neither when the host is told not to call them.
TEST(ModuleEntries, InitFollowsAttachAndDeinitPrecedesUnloading) {
    struct Case {
        bool entries;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, {"module_init", "query_routine", "kill_routine", "module_deinit", "module_init", "module_deinit"}},
        {false, {"query_routine", "kill_routine"}},
    };
    for (const Case& c : cases) {
        bench::Host host;
        host.call_module_entries(c.entries);
        host.record_calls(true);
        {
            auto module = load_test_module("Fixture610.gau");
            ASSERT_TRUE(module);
            host.attach(*module);
            {
                bench::GaugeSession session(host, *module, module->gauge());
                session.start();
                session.kill();
            }
            host.restart_module(*module);
        }
        std::vector<std::string> calls;
        for (const bench::ServiceCall& call : host.calls()) {
            if (call.into_module && call.service != "install_routine" && call.service != "initialize_routine") {
                calls.emplace_back(call.service);
            }
        }
        EXPECT_EQ(calls, c.calls) << "module entries " << (c.entries ? "on" : "off");
    }
}

TEST(ServicesTable, FillsOnlyTheTwelvePositionsModulesCall) {
    bench::Host host;
    const auto* entries = reinterpret_cast<void* const*>(host.services());
    const std::set<size_t> filled = {24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 36, 40};
    // Entries after 40 too: a module calling one must meet a null pointer, not the host's data.
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(entries[i] != nullptr, filled.count(i) == 1) << "entry " << i;
    }
}

TEST(HostInstance, OnlyOneHostExistsAtATime) {
    bench::Host host;
    EXPECT_EQ(&bench::Host::current(), &host);
    EXPECT_THROW(bench::Host second, bench::Error);
}

// Renders recorded calls with names for the pointers a test knows.
class CallNames {
public:
    void name(const void* p, std::string n) { names_[static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))] = std::move(n); }
    std::vector<std::string> render(const std::vector<bench::ServiceCall>& calls) const {
        std::vector<std::string> lines;
        for (const auto& c : calls) {
            std::string line = std::string(c.service) + "(";
            for (size_t i = 0; i < c.args.size(); ++i) {
                if (i != 0) line += ", ";
                auto it = names_.find(c.args[i]);
                line += it != names_.end() ? it->second : std::to_string(c.args[i]);
            }
            lines.push_back(line + ")");
        }
        return lines;
    }

private:
    std::map<uint32_t, std::string> names_;
};

const void* recorded_arg(const bench::Host& host, const std::string& service, size_t index) {
    for (const auto& c : host.calls()) {
        if (c.service == service) return reinterpret_cast<const void*>(static_cast<uintptr_t>(c.args.at(index)));
    }
    ADD_FAILURE() << "no call of " << service;
    return nullptr;
}

class Lifecycle610 : public FixtureTest {
protected:
    void SetUp() override { load("Fixture610.gau", fixture::gauge_610); }
};

TEST_F(Lifecycle610, RoutinesCallTheirServicesInTheHostOrder) {
    host.record_calls(true);
    session->start();
    session->frame(7);
    session->kill();

    CallNames names;
    names.name(session->root(), "root");
    names.name(session->gauge(), "header");
    names.name(module->handle(), "handle");
    names.name(recorded_arg(host, "mouse_list_install", 0), "table");
    names.name(recorded_arg(host, "mouse_list_install", 2), "size");
    const std::vector<std::string> expected = {
        "query_routine()",         "element_list_query(root)",
        "install_routine(handle)", "element_list_install(root, handle)",
        "mouse_list_install(table, header, size)", "mouse_list_register(table, header)",
        "initialize_routine()",    "element_list_initialize(root)",
        "update_routine()",        "element_list_update(root)",
        "generate_routine(7)",     "element_list_generate(root, 7)",
        "draw_routine()",          "element_list_plot(root)",
        "kill_routine()",          "mouse_list_unregister(table, header)",
        "element_list_kill(root)",
    };
    EXPECT_EQ(names.render(host.calls()), expected);
}

TEST_F(Lifecycle610, MouseInstallGetsTheRootImagesWidthHeightPair) {
    host.record_calls(true);
    session->start();
    auto* root = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(session->root());
    const auto* size = static_cast<const PIXPOINT*>(recorded_arg(host, "mouse_list_install", 2));
    EXPECT_EQ(size, installed_image_size(*root));
    EXPECT_EQ(size->x, fixture::root_610_width);
    EXPECT_EQ(size->y, fixture::root_610_height);
    EXPECT_TRUE(module->holds_data(recorded_arg(host, "mouse_list_install", 0), sizeof(MOUSERECT)));
}

TEST_F(Lifecycle610, GenerateAndInstallPassTheirArgumentsOnUnchanged) {
    session->start();
    host.record_calls(true);
    for (uint32_t phase : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        host.clear_calls();
        session->generate(phase);
        ASSERT_EQ(host.calls().size(), 2u);
        EXPECT_EQ(host.calls()[1].service, "element_list_generate");
        EXPECT_EQ(host.calls()[1].args.at(1), phase);
    }
}

TEST_F(Lifecycle610, RecordingIsOffByDefault) {
    session->start();
    session->frame();
    EXPECT_TRUE(host.calls().empty());
    host.record_calls(true);
    session->frame();
    EXPECT_FALSE(host.calls().empty());
    host.clear_calls();
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Lifecycle610, InstallFillsTheHostOwnedFieldsAndKillClearsThem) {
    auto* root = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(session->root());
    auto* string = reinterpret_cast<ELEMENT_STRING*>(string_element());
    EXPECT_EQ(root->image_reference, nullptr);
    EXPECT_EQ(string->text_buffer, nullptr);

    session->start();
    ASSERT_NE(root->image_reference, nullptr);
    const auto* image = static_cast<const HOST_IMAGE_HEAD*>(root->image_reference);
    EXPECT_EQ(image->size.x, fixture::root_610_width);
    EXPECT_EQ(image->size.y, fixture::root_610_height);
    ASSERT_NE(string->text_buffer, nullptr);
    EXPECT_EQ(std::string(string->text_buffer), ""); // an empty text until the first update
    for (ELEMENT_HEADER* e : session->elements()) {
        EXPECT_EQ(e->previous_position.x, e->position.x);
        EXPECT_EQ(e->previous_position.y, e->position.y);
    }
    EXPECT_EQ(element_with_bitmap(fixture::bitmap_marker)->previous_element,
              element_with_bitmap(fixture::bitmap_icon_plain));
    EXPECT_EQ(root->header.previous_element, nullptr);

    session->frame();
    session->kill();
    EXPECT_FALSE(session->installed());
    EXPECT_EQ(root->image_reference, nullptr);
    EXPECT_EQ(string->text_buffer, nullptr);
    EXPECT_EQ(string->source_var_1.var_reference, nullptr);
    EXPECT_EQ(string->source_var_1.value, 0.0);
    for (ELEMENT_HEADER* e : session->elements()) EXPECT_EQ(e->previous_element, nullptr);
}

TEST_F(Lifecycle610, TheStringCallbackWritesIntoTheHostBuffer) {
    session->start();
    auto* string = reinterpret_cast<ELEMENT_STRING*>(string_element());
    host.set_var(fixture::var_string, 42.0);
    session->frame();
    EXPECT_STREQ(string->text_buffer, "042");
    EXPECT_EQ(session->text(&string->header), "042");
}

TEST_F(Lifecycle610, ElementsAreListedInDrawingOrderBeforeAndAfterInstall) {
    const std::vector<int32_t> expected = {fixture::bitmap_root_610, fixture::bitmap_icon_callback,
                                           fixture::bitmap_icon_var,  fixture::bitmap_icon_plain,
                                           fixture::bitmap_marker,    fixture::bitmap_slider, -1};
    auto ids = [&] {
        std::vector<int32_t> out;
        for (ELEMENT_HEADER* e : session->elements()) out.push_back(e->resource_id);
        return out;
    };
    EXPECT_EQ(ids(), expected);
    session->start();
    EXPECT_EQ(ids(), expected);
}

TEST_F(Lifecycle610, ASessionCanInstallAgainAfterKill) {
    for (int round = 0; round < 3; ++round) {
        session->start();
        session->frame();
        EXPECT_EQ(session->frame_buffer().width, fixture::root_610_width);
        session->kill();
    }
}

TEST_F(Lifecycle610, KillingTheTreeWhileTheMouseAreasAreRegisteredIsAFault) {
    session->start();
    host.services()->element_list_kill(session->root()); // no mouse_list_unregister first
    const std::vector<std::string> faults = host.take_faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "element_list_kill was called while the mouse areas of gauge \"Fixture610\" were still "
                         "registered; the kill routine must call mouse_list_unregister first.");
    // Released all the same: no tree, no dispatch.
    EXPECT_EQ(reinterpret_cast<ELEMENT_STATIC_IMAGE*>(session->root())->image_reference, nullptr);
    EXPECT_FALSE(session->hover(1, 1).over_child);
}

TEST_F(Lifecycle610, InstallingTwiceIsAnError) {
    session->start();
    EXPECT_THROW(session->install(), bench::Error);
    EXPECT_TRUE(session->installed());
}

TEST(Lifecycle700, GaugeCallbackPrecedesInstallUpdateAndKill) {
    bench::Host host;
    auto module = load_test_module("Fixture700.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    bench::GaugeSession session(host, *module, module->gauge(fixture::gauge_700));
    host.record_calls(true);
    session.start();
    session.frame(3);
    session.kill();

    CallNames names;
    names.name(session.root(), "root");
    names.name(session.gauge(), "header");
    names.name(module->handle(), "handle");
    const std::string event = std::to_string(fixture::event_callback);
    const std::vector<std::string> expected = {
        "query_routine()",             "element_list_query(root)",
        "gauge_callback(header, 2, 0)", "trigger_key_event(" + event + ", 2)",
        "install_routine(handle)",     "element_list_install(root, handle)",
        "initialize_routine()",        "element_list_initialize(root)",
        "gauge_callback(header, 6, 0)", "trigger_key_event(" + event + ", 6)",
        "update_routine()",            "element_list_update(root)",
        "generate_routine(3)",         "element_list_generate(root, 3)",
        "draw_routine()",              "element_list_plot(root)",
        "gauge_callback(header, 12, 0)", "trigger_key_event(" + event + ", 12)",
        "kill_routine()",              "element_list_kill(root)",
    };
    EXPECT_EQ(names.render(host.calls()), expected);
    for (const auto& c : host.calls()) EXPECT_EQ(c.service.find("mouse_list"), std::string::npos) << c.service;
}

struct InstallFault {
    const char* file;
    const char* sentence_part;
};

class FaultyInstall : public ::testing::TestWithParam<InstallFault> {};

TEST_P(FaultyInstall, ThrowsOneSentenceAndLeavesNothingInstalled) {
    bench::Host host;
    auto module = load_test_module(GetParam().file);
    ASSERT_TRUE(module);
    host.attach(*module);
    {
        bench::GaugeSession session(host, *module, module->gauge());
        session.query();
        try {
            session.install();
            ADD_FAILURE() << "install did not fail";
        } catch (const bench::Error& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().sentence_part), std::string::npos) << e.what();
        }
    } // the session's destructor kills what was built
    auto* root = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(gauge_root(*module->gauge()));
    EXPECT_EQ(root->image_reference, nullptr);
    // The gauge installs again, with the same fault, without crashing.
    bench::GaugeSession again(host, *module, module->gauge());
    EXPECT_THROW(again.start(), bench::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, FaultyInstall,
    ::testing::Values(
        InstallFault{"BrokenMissingBitmap.gau",
                     "the module has no bitmap resource 999 for element 1 (icon, resource 999) of gauge \"Broken\"."},
        InstallFault{"BrokenFourBitBitmap.gau", "has 4 bits per pixel; the host reads 8 and 24 bits per pixel."},
        InstallFault{"BrokenUnbalancedMouse.gau",
                     "the mouse-area table of gauge \"Broken\" ends at mouse record 4 (end of list) with 1 parent area(s) still open"}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(Services, BadArgumentsBecomeFaultsNotCrashes) {
    bench::Host host;
    auto module = load_test_module("Fixture610.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    PANELS& s = *host.services();
    ELEMENT_STATIC_IMAGE outside{};
    MODULE_VAR* no_var = nullptr;
    GAUGEHDR* gauge = module->gauge();
    auto* table = reinterpret_cast<MOUSERECT*>(&outside);
    s.element_list_install(&outside.header, module->handle());
    s.element_list_install(gauge_root(*gauge), nullptr);
    s.element_list_update(gauge_root(*gauge));
    s.element_list_plot(&outside.header);
    s.element_list_kill(gauge_root(*gauge));
    s.lookup_var(no_var);
    s.mouse_list_install(table, gauge, reinterpret_cast<PIXPOINT*>(&outside.header.position));
    s.mouse_list_register(table, reinterpret_cast<GAUGEHDR*>(&outside));
    const std::vector<std::string> faults = host.take_faults();
    const std::vector<std::string> expected = {
        "element_list_install was called with an element outside every attached module.",
        "element_list_install got a resource handle that is no attached module's; the install routine must pass on "
        "the handle it received.",
        "element_list_update was called with an element that is not the root of an installed tree.",
        "element_list_plot was called with an element that is not the root of an installed tree.",
        "element_list_kill was called with an element that is not the root of an installed tree.",
        "lookup_var was called with a MODULE_VAR pointer that points to no writable memory.",
        "the mouse-area table of gauge \"Fixture610\" runs outside the module's data before its end-of-list record.",
        "mouse_list_register was called with a gauge header that no attached module lists.",
    };
    EXPECT_EQ(faults, expected);
    EXPECT_TRUE(host.take_faults().empty());
}

TEST(Services, LookupVarFillsTheRecordFromTheStore) {
    bench::Host host;
    MODULE_VAR var{.id = 4711};
    host.services()->lookup_var(&var);
    EXPECT_EQ(var.value, 0.0); // unknown identifiers read 0.0
    host.set_var(4711, 2.5);
    host.services()->lookup_var(&var);
    EXPECT_EQ(var.value, 2.5);
    EXPECT_EQ(var.previous_value, 0.0);
    EXPECT_EQ(var.var_type, 1u);
    ASSERT_NE(var.var_reference, nullptr);
    EXPECT_EQ(*static_cast<const double*>(var.var_reference), 2.5);
    host.set_var(4711, -1.0);
    host.services()->lookup_var(&var);
    EXPECT_EQ(var.value, -1.0);
    EXPECT_EQ(var.previous_value, 2.5);
}

TEST(Services, TriggerKeyEventIsRecordedInOrderWithItsFrame) {
    bench::Host host;
    std::vector<uint32_t> seen;
    host.on_event([&](const bench::SentEvent& e) { seen.push_back(e.event_id); });
    host.services()->trigger_key_event(0x10001, 5);
    host.services()->trigger_key_event(0x10002, 0xFFFFFFFF);
    ASSERT_EQ(host.events().size(), 2u);
    EXPECT_EQ(host.events()[0].event_id, 0x10001u);
    EXPECT_EQ(host.events()[0].value, 5u);
    EXPECT_EQ(host.events()[0].sender, "trigger_key_event");
    EXPECT_EQ(host.events()[0].frame, 0u);
    EXPECT_EQ(host.events()[1].value, 0xFFFFFFFFu);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x10001, 0x10002}));
    host.clear_events();
    EXPECT_TRUE(host.events().empty());
}

} // namespace
} // namespace host_test
