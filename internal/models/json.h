#pragma once
// Records to and from JSON through their field descriptions (keys in declared
// order; fields without a JSON key are never written).
#include <nlohmann/json.hpp>

#include "internal/models/records.h"

namespace orlix::models {

using Json = nlohmann::ordered_json;

template <class T>
Json ToJson(const T& value);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
}  // namespace detail

template <class T>
Json ToJson(const T& value) {
    if constexpr (kIsRecord<T>) {
        Json out = Json::object();
        ForEachField(value, [&](std::string_view, std::string_view key, const auto& v) {
            if (!key.empty()) out[std::string(key)] = ToJson(v);
        });
        return out;
    } else if constexpr (detail::IsVector<T>::value) {
        Json out = Json::array();
        for (const auto& e : value) out.push_back(ToJson(e));
        return out;
    } else {
        return Json(value);
    }
}

// Reads the keys it knows; unknown keys are ignored and missing ones keep the
// record's defaults. Values of the wrong type count as missing.
template <class T>
void FromJson(const Json& j, T& out) {
    if constexpr (kIsRecord<T>) {
        if (!j.is_object()) return;
        ForEachField(out, [&](std::string_view, std::string_view key, auto& v) {
            if (key.empty()) return;
            auto it = j.find(std::string(key));
            if (it != j.end()) FromJson(*it, v);
        });
    } else if constexpr (detail::IsVector<T>::value) {
        if (!j.is_array()) return;
        out.clear();
        for (const auto& e : j) {
            typename T::value_type v{};
            FromJson(e, v);
            out.push_back(std::move(v));
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_integer()) out = j.get<T>();
        else if (j.is_number_float()) out = static_cast<T>(j.get<double>());
    } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number()) out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) out = j.get<std::string>();
    }
}

// Compact JSON; invalid UTF-8 in user text is replaced rather than thrown on.
inline std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace orlix::models
