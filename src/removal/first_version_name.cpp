#include "removal/first_version_name.h"

#include "core/text.h"

namespace removal {

std::optional<std::string> FirstVersionFileName(const std::string& fileName) {
    std::string base;
    std::string extension;
    const size_t dot = fileName.find('.');
    if (dot == std::string::npos) {
        base = core::Trim(fileName);
    } else {
        base = core::Trim(fileName.substr(0, dot));
        extension = core::Trim(fileName.substr(dot + 1));
    }
    if (extension == "02") {
        extension = "01";
    } else {
        if (base.size() < 3) return std::nullopt;
        base = core::Trim(base.substr(0, base.size() - 3) + "01" + base.back());
    }
    return extension.empty() ? base : base + "." + extension;
}

std::vector<std::string> NamesBeforeFirstVersion(const std::string& fileName) {
    std::vector<std::string> names;
    const size_t dot = fileName.find('.');
    const std::string base = fileName.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : fileName.substr(dot);
    auto add = [&](const std::string& name) {
        if (name != fileName && FirstVersionFileName(name) == fileName) names.push_back(name);
    };
    if (rest == ".01") add(base + ".02");
    if (base.size() >= 3) {
        for (int version = 0; version < 100; ++version) {
            const char digits[] = {static_cast<char>('0' + version / 10), static_cast<char>('0' + version % 10), 0};
            add(base.substr(0, base.size() - 3) + digits + base.back() + rest);
        }
    }
    return names;
}

}  // namespace removal
