#pragma once
// Page data from the domain records: every record field keeps both the name a
// template reads (.CodigoFluxo) and its JSON key (codigofluxo, for toJson and
// for values written into scripts).
#include <cstdint>
#include <string>
#include <vector>

#include "internal/models/fields.h"
#include "internal/web/engine/value.h"

namespace orlix::server {

inline tmpl::Value ToValue(int64_t v) { return tmpl::Value(v); }
inline tmpl::Value ToValue(int v) { return tmpl::Value(v); }
inline tmpl::Value ToValue(double v) { return tmpl::Value(v); }
inline tmpl::Value ToValue(bool v) { return tmpl::Value(v); }
inline tmpl::Value ToValue(const std::string& v) { return tmpl::Value(v); }
inline tmpl::Value ToValue(const char* v) { return tmpl::Value(v); }
tmpl::Value ToValue(const std::vector<std::string>& v);

template <class R>
    requires models::kIsRecord<R>
tmpl::Value ToValue(const R& record);
template <class R>
tmpl::Value ToValue(const std::vector<R>& items);

template <class R>
    requires models::kIsRecord<R>
tmpl::Value ToValue(const R& record) {
    tmpl::RecordFields fields;
    models::ForEachField(record, [&](std::string_view name, std::string_view json, const auto& member) {
        fields.push_back(tmpl::RecordField{std::string(name), std::string(json), ToValue(member)});
    });
    return tmpl::Value::MakeRecord(std::move(fields));
}

template <class R>
tmpl::Value ToValue(const std::vector<R>& items) {
    tmpl::List list;
    list.reserve(items.size());
    for (const auto& item : items) list.push_back(ToValue(item));
    return tmpl::Value::MakeList(std::move(list));
}

inline tmpl::Value ToValue(const std::vector<std::string>& v) {
    tmpl::List list(v.begin(), v.end());
    return tmpl::Value::MakeList(std::move(list));
}

}  // namespace orlix::server
