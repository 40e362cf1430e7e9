// The version-610 gauges' standard routines, as the host sees them: which
// services each routine calls, in which order, with which arguments.
#include <algorithm>

#include "framework/host_image.h"
#include "loaded_gauge.h"

namespace {

struct Gauge610 {
    const char* name;
    const char* path;
    int32_t width, height;
};

void PrintTo(const Gauge610& gauge, std::ostream* out) { *out << gauge.name; }

class StandardRoutines610 : public ::testing::TestWithParam<Gauge610>, protected gauge_test::LoadedGauge {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(load(GetParam().path));
        gauge = session->gauge();
        host.record_calls(true);
    }

    // The services the module called, without the host's calls into it.
    std::vector<bench::ServiceCall> service_calls() {
        std::vector<bench::ServiceCall> calls;
        for (const auto& call : host.calls())
            if (!call.into_module) calls.push_back(call);
        host.clear_calls();
        return calls;
    }

    static uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
    uint32_t root() { return word(gauge->elements_list[0]); }
    uint32_t header() { return word(gauge); }

    GAUGEHDR* gauge = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Gauges, StandardRoutines610,
                         ::testing::Values(Gauge610{"Dravon", DRAVON_MODULE_PATH, 29, 26},
                                           Gauge610{"Brenlow", BRENLOW_MODULE_PATH, 82, 227},
                                           Gauge610{"Quellan", QUELLAN_MODULE_PATH, 285, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string describe(const bench::ServiceCall& call) {
    std::string text = std::string(call.service) + "(";
    for (size_t i = 0; i < call.args.size(); ++i) text += (i ? ", " : "") + std::to_string(call.args[i]);
    return text + ")";
}

std::string describe_all(const std::vector<bench::ServiceCall>& calls) {
    std::string text;
    for (const auto& call : calls) text += describe(call) + "; ";
    return text;
}

bench::ServiceCall call(const char* service, std::initializer_list<uint32_t> args) { return {service, args, false}; }

TEST_P(StandardRoutines610, InstallLoadsTheTreeThenInstallsAndRegistersTheMouseAreas) {
    session->query();
    EXPECT_EQ(describe_all(service_calls()), describe_all({call("element_list_query", {root()})}));

    session->install();
    auto calls = service_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(describe(calls[0]), describe(call("element_list_install", {root(), word(module->handle())})));
    ASSERT_EQ(calls[1].service, "mouse_list_install");
    uint32_t table = calls[1].args[0];
    EXPECT_EQ(calls[1].args[1], header());
    auto* background = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(gauge->elements_list[0]);
    PIXPOINT* size = installed_image_size(*background);
    EXPECT_EQ(calls[1].args[2], word(size)) << "the size is the root image record's width/height pair";
    EXPECT_EQ(size->x, GetParam().width);
    EXPECT_EQ(size->y, GetParam().height);
    EXPECT_EQ(describe(calls[2]), describe(call("mouse_list_register", {table, header()})));
    EXPECT_EQ(gauge->mouse_rect, nullptr) << "a 610 header hands the table over in install, not in word 21";

    session->kill();
    EXPECT_EQ(describe_all(service_calls()),
              describe_all({call("mouse_list_unregister", {table, header()}), call("element_list_kill", {root()})}));
}

TEST_P(StandardRoutines610, FrameRoutinesMakeOneCallEachAndPassThePhaseOn) {
    session->start();
    service_calls();
    session->generate(0xDEADBEEF);
    EXPECT_EQ(describe_all(service_calls()), describe_all({call("element_list_generate", {root(), 0xDEADBEEFu})}));
    session->draw();
    EXPECT_EQ(describe_all(service_calls()), describe_all({call("element_list_plot", {root()})}));
    session->initialize();
    EXPECT_EQ(describe_all(service_calls()), describe_all({call("element_list_initialize", {root()})}));
    session->update();
    auto calls = service_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(describe(calls[0]), describe(call("element_list_update", {root()}))) << "update begins with the standard call";
}

} // namespace
