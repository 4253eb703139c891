// Reads a driver script's JSON answers back in the order the script asked for them: each query's
// answer is the next line about that path (and field), so a test's checks read like its script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace spa::test {

class Answers {
public:
    explicit Answers(std::vector<nlohmann::json> lines) : lines_(std::move(lines)) {}
    // The value of "get PATH COMPONENT.FIELD", or the whole object of "get PATH".
    nlohmann::json next(const std::string& path, const std::string& field = {}) {
        for (; at_ < lines_.size(); ++at_) {
            const nlohmann::json& l = lines_[at_];
            if (!l.is_object() || l.value("path", "") != path) continue;
            if (field.empty() != !l.contains("field")) continue;
            if (!field.empty() && l["field"] != field) continue;
            ++at_;
            return field.empty() ? l : l["value"];
        }
        ADD_FAILURE() << "no answer for " << path << " " << field;
        return nullptr;
    }
    // The value of "pref KEY".
    nlohmann::json nextPref(const std::string& key) { return nextWith("pref", key)["value"]; }
    // The scene of the next "scene" query.
    nlohmann::json nextScene() {
        for (; at_ < lines_.size(); ++at_)
            if (lines_[at_].is_object() && lines_[at_].contains("scene")) return lines_[at_++]["scene"];
        ADD_FAILURE() << "no answer for scene";
        return nullptr;
    }

private:
    nlohmann::json nextWith(const std::string& key, const std::string& value) {
        for (; at_ < lines_.size(); ++at_)
            if (lines_[at_].is_object() && lines_[at_].value(key, "") == value) return lines_[at_++];
        ADD_FAILURE() << "no answer for " << key << " " << value;
        return nlohmann::json::object({{"value", nullptr}});
    }
    std::vector<nlohmann::json> lines_;
    std::size_t at_ = 0;
};

inline bool active(const nlohmann::json& object) { return object.is_object() && object["activeInHierarchy"] == true; }
inline double posX(const nlohmann::json& object) { return object["position"][0].get<double>(); }
inline double posY(const nlohmann::json& object) { return object["position"][1].get<double>(); }

}  // namespace spa::test
