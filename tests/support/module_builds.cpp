#include "module_builds.h"

#include <cctype>

namespace gauge_test {

std::vector<ModuleBuild> builds_in(const std::string& table, const std::string& module) {
    std::vector<std::string> fields;
    for (size_t start = 0; start <= table.size();) {
        size_t end = table.find('|', start);
        if (end == std::string::npos) end = table.size();
        fields.push_back(table.substr(start, end - start));
        start = end + 1;
    }
    std::vector<ModuleBuild> builds;
    for (size_t i = 0; i + 2 < fields.size(); i += 3)
        if (fields[i] == module) builds.push_back({fields[i], fields[i + 1], fields[i + 2]});
    return builds;
}

std::string build_name(const ::testing::TestParamInfo<ModuleBuild>& info) { return info.param.build; }

std::string label(const ModuleBuild& build) {
    if (build.build == "release") return build.module;
    std::string suffix = build.build;
    suffix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(suffix[0])));
    return build.module + suffix;
}

std::string module_build_name(const ::testing::TestParamInfo<ModuleBuild>& info) { return label(info.param); }

void PrintTo(const ModuleBuild& build, std::ostream* out) { *out << build.module << " " << build.build << " " << build.path; }

} // namespace gauge_test
