#include "loaded_gauge.h"

#include <cstdio>

namespace gauge_test {

LoadedGauge::LoadedGauge(const std::string& module_path, const std::string& gauge_name) {
    load(module_path, gauge_name);
    if (!session) throw bench::Error("the gauge in " + module_path + " could not be loaded: see the failure above");
    session->start();
}

void LoadedGauge::load(const std::string& module_path, const std::string& gauge_name) {
    std::string error;
    module = bench::Module::load(module_path, error);
    ASSERT_TRUE(module) << error;
    host.attach(*module);
    GAUGEHDR* gauge = module->gauge(gauge_name);
    ASSERT_NE(gauge, nullptr) << module_path << " has no gauge named \"" << gauge_name << "\"";
    session = std::make_unique<bench::GaugeSession>(host, *module, gauge);
}

ELEMENT_HEADER* LoadedGauge::element_with_bitmap(int32_t resource_id) const {
    for (ELEMENT_HEADER* element : session->elements())
        if (element->resource_id == resource_id) return element;
    ADD_FAILURE() << "no element draws bitmap " << resource_id;
    return nullptr;
}

ELEMENT_HEADER* LoadedGauge::element_of_type(uint32_t element_type) const {
    for (ELEMENT_HEADER* element : session->elements())
        if (element->element_type == element_type) return element;
    ADD_FAILURE() << "no element of type " << element_type;
    return nullptr;
}

void LoadedGauge::frame_with(uint32_t id, double value) {
    host.set_var(id, value);
    session->frame();
}

Composite::Composite(int width, int height) {
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.assign(static_cast<size_t>(width) * height, 0);
}

Composite& Composite::layer(void* module_handle, int32_t resource_id, int x, int y, bool transparent) {
    bench::Bitmap bitmap = bench::load_bitmap_resource(module_handle, resource_id, "test layer");
    for (int row = 0; row < bitmap.height; ++row) {
        for (int column = 0; column < bitmap.width; ++column) {
            int fx = x + column, fy = y + row;
            if (fx < 0 || fy < 0 || fx >= frame_.width || fy >= frame_.height) continue;
            uint32_t pixel = bitmap.pixels[static_cast<size_t>(row) * bitmap.width + column];
            if (transparent && pixel == 0) continue;
            frame_.pixels[static_cast<size_t>(fy) * frame_.width + fx] = pixel;
        }
    }
    return *this;
}

std::string first_difference(const bench::Frame& actual, const bench::Frame& expected) {
    char text[160];
    if (actual.width != expected.width || actual.height != expected.height) {
        std::snprintf(text, sizeof text, "frame is %dx%d, expected %dx%d", actual.width, actual.height,
                      expected.width, expected.height);
        return text;
    }
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            if (actual.at(x, y) != expected.at(x, y)) {
                std::snprintf(text, sizeof text, "pixel (%d,%d) is #%06X, expected #%06X", x, y,
                              static_cast<unsigned>(actual.at(x, y)), static_cast<unsigned>(expected.at(x, y)));
                return text;
            }
    return {};
}

} // namespace gauge_test
